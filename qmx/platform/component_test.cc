/*
 * Tests the exception hierarchy, the event helpers, component ownership and naming, the component
 * message form, and the Assign/AssignTo protocol. The ownership tests create children with raw
 * `new` and leave them to their owner. The `Tracked` log records the order in which destructors
 * run.
 */
#include "qmx/testing/test_support.h"

#include <memory>
#include <vector>

#include "qmx/platform/component.h"
#include "qmx/platform/events.h"
#include "qmx/platform/exceptions.h"

namespace qmx {
namespace {

// ---- Exceptions -----------------------------------------------------------

TEST(Exception, CarriesTextAndUtf8What) {
  // The message is held as UTF-16, while `what()` must give the same text as UTF-8, with the
  // non-ASCII letter as its two-byte form.
  const EQMXDStructError e(u"Component \"M\u00E4\": bad");
  EXPECT_EQ(e.Message(), u"Component \"M\u00E4\": bad");
  EXPECT_STREQ(e.what(), "Component \"M\xC3\xA4\": bad");
}

TEST(Exception, HierarchyCatchesByModuleAndBase) {
  // The first catch clause that matches wins. Because `EQMXError` is tried first and `Exception`
  // last, each expectation names the most specific listed base of the thrown class.
  auto throwsAs = [](auto thrower) {
    std::vector<std::string> caughtAs;
    try {
      thrower();
    } catch (const EQMXError&) {
      caughtAs.push_back("EQMXError");
    } catch (const EStreamError&) {
      caughtAs.push_back("EStreamError");
    } catch (const EVariantError&) {
      caughtAs.push_back("EVariantError");
    } catch (const Exception&) {
      caughtAs.push_back("Exception");
    }
    return caughtAs;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(throwsAs([] { throw EQMXColArrayError("x"); }), V{"EQMXError"});
  EXPECT_EQ(throwsAs([] { throw EQMXStringlError("x"); }), V{"EQMXError"});
  EXPECT_EQ(throwsAs([] { throw EQMXCpuIdError("x"); }), V{"EQMXError"});
  EXPECT_EQ(throwsAs([] { throw EQMXFileSysError("x"); }), V{"EQMXError"});
  EXPECT_EQ(throwsAs([] { throw EFCreateError("x"); }), V{"EStreamError"});
  EXPECT_EQ(throwsAs([] { throw EVariantOverflowError("x"); }), V{"EVariantError"});
  EXPECT_EQ(throwsAs([] { throw EConvertError("x"); }), V{"Exception"});
  // `EInOutError` derives from none of the module bases, only from `Exception`.
  EXPECT_EQ(throwsAs([] { throw EInOutError(5, "denied"); }), V{"Exception"});
}

TEST(Exception, InOutErrorKeepsItsCode) {
  try {
    throw EInOutError(103, "File not open");
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 103);
    EXPECT_EQ(e.Message(), u"File not open");
  }
}

// ---- Events ---------------------------------------------------------------

TEST(Events, EmptyEventDoesNothing) {
  // Firing an event that holds no handler must be a no-op, not a call to an empty function.
  TNotifyEvent empty;
  EXPECT_NO_THROW(FireEvent(empty, nullptr));
}

class Counter : public TObject {
 public:
  void Handle(TObject* sender) {
    ++calls;
    last = sender;
  }
  int calls = 0;
  TObject* last = nullptr;
};

TEST(Events, MethodEventCallsTheBoundObject) {
  Counter counter;
  // The event binds the object and the member function, so a call reaches `counter` whatever the
  // sender is.
  TNotifyEvent event = MethodEvent(&counter, &Counter::Handle);
  FireEvent(event, &counter);
  FireEvent(event, nullptr);
  EXPECT_EQ(counter.calls, 2);
  // `last` holds the second sender, null, which shows that the sender is passed through and not
  // bound.
  EXPECT_EQ(counter.last, nullptr);
}

TEST(Events, ByReferenceParameterReachesTheCaller) {
  // A handler's `bool&` parameter aliases the caller's variable, so the handler's write reaches
  // the caller.
  std::function<void(TObject*, bool&)> check = [](TObject*, bool& abort) { abort = true; };
  bool abort = false;
  FireEvent(check, nullptr, abort);
  EXPECT_TRUE(abort);
}

// ---- Ownership ------------------------------------------------------------

// Records its destruction in a shared log.
class Tracked : public TComponent {
 public:
  Tracked(TComponent* owner, std::string id, std::vector<std::string>* log)
      : TComponent(owner), id_(std::move(id)), log_(log) {}
  ~Tracked() override { log_->push_back(id_); }

 private:
  std::string id_;
  std::vector<std::string>* log_;
};

// The owner's own destructor body logs first, and only then does the `TComponent` base delete the
// children. This happens in reverse order: c, then b, whose child b.1 follows b's own entry, then
// a.
TEST(Component, OwnerDestroysOwnedInReverseOrderAfterItsOwnDestructorBody) {
  std::vector<std::string> log;
  {
    auto owner = std::make_unique<Tracked>(nullptr, "owner", &log);
    // This is not leaked. The owner deletes it.
    new Tracked(owner.get(), "a", &log);
    auto* b = new Tracked(owner.get(), "b", &log);
    new Tracked(b, "b.1", &log);
    new Tracked(owner.get(), "c", &log);
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(b->Owner(), owner.get());
  }
  EXPECT_EQ(log, (std::vector<std::string>{"owner", "c", "b", "b.1", "a"}));
}

TEST(Component, ComponentDestroyedFirstLeavesItsOwnerCleanly) {
  std::vector<std::string> log;
  auto owner = std::make_unique<Tracked>(nullptr, "owner", &log);
  auto* a = new Tracked(owner.get(), "a", &log);
  auto* b = new Tracked(owner.get(), "b", &log);
  // Deleting a child directly unregisters it from its owner, so the owner later deletes only `b`.
  delete a;
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->Components(0), b);
  owner.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "owner", "b"}));
}

TEST(Component, ComponentsOutsideRangeIsNull) {
  TComponent owner;
  EXPECT_EQ(owner.Components(0), nullptr);
  EXPECT_EQ(owner.Components(-1), nullptr);
  // The child is owned by the stack object and deleted when the stack object goes out of scope.
  auto* child = new TComponent(&owner);
  EXPECT_EQ(owner.Components(0), child);
  EXPECT_EQ(owner.Components(1), nullptr);
}

TEST(Component, FindComponentIgnoresAsciiCase) {
  TComponent owner;
  auto* grid = new TComponent(&owner);
  grid->SetName(u"Grid1");
  EXPECT_EQ(owner.FindComponent(u"grid1"), grid);
  EXPECT_EQ(owner.FindComponent(u"Grid2"), nullptr);
  EXPECT_EQ(owner.FindComponent(u""), nullptr);
}

TEST(Component, InsertAndRemoveTransferOwnership) {
  std::vector<std::string> log;
  TComponent first;
  TComponent second;
  auto* child = new Tracked(&first, "child", &log);
  second.InsertComponent(child);
  EXPECT_EQ(child->Owner(), &second);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.ComponentCount(), 1);
  second.RemoveComponent(child);
  EXPECT_EQ(child->Owner(), nullptr);
  // After `RemoveComponent`, nobody else deletes the child, so the test must.
  std::unique_ptr<Tracked> released(child);  // the caller owns it now
  // Self-insertion is ignored, so the count stays 0.
  second.InsertComponent(&second);           // never its own owner
  EXPECT_EQ(second.ComponentCount(), 0);
  released.reset();
  EXPECT_EQ(log, std::vector<std::string>{"child"});
}

TEST(Component, NameAndTag) {
  TComponent c;
  EXPECT_EQ(c.Name(), u"");
  EXPECT_EQ(c.Tag(), 0);
  c.SetName(u"Matrix");
  c.SetTag(-7);
  EXPECT_EQ(c.Name(), u"Matrix");
  EXPECT_EQ(c.Tag(), -7);
}

// ---- The component message form -------------------------------------------

TEST(ComponentMessage, NameStandsBetweenDoubleQuotes) {
  TComponent c;
  c.SetName(u"FeatMat1");
  EXPECT_EQ(c.ErrorMessage(u"not enough memory"), u"Component \"FeatMat1\": not enough memory");
}

TEST(ComponentMessage, EmptyNameGivesTwoAdjacentQuotes) {
  TComponent c;
  const String m = c.ErrorMessage(u"x");
  // The first 14 characters are the prefix with nothing between the quotes.
  EXPECT_EQ(m.substr(0, 14), u"Component \"\": ");
  EXPECT_EQ(m, u"Component \"\": x");
}

TEST(ComponentMessage, RaiseErrorUsesTheRequestedClass) {
  TComponent c;
  c.SetName(u"Grep1");
  try {
    // `RaiseError` is `[[noreturn]]`. The FAIL marks the case where it would still return.
    c.RaiseError<EQMXStringlError>(u"no errors");
    FAIL() << "RaiseError returned";
  } catch (const EQMXStringlError& e) {
    EXPECT_EQ(e.Message(), u"Component \"Grep1\": no errors");
  }
  EXPECT_THROW(c.RaiseError(u"x"), EQMXError);
  EXPECT_EQ(ComponentErrorMessage(u"N", u"t"), u"Component \"N\": t");
}

// ---- The assignment protocol ----------------------------------------------

// A settings class that supports Assign from its own kind.
class TSettings : public TPersistent {
 public:
  int value = 0;
  // `TSettings::Assign` copies from its own class. Any other source goes to the base, which asks
  // that source to `AssignTo` here.
  void Assign(const TPersistent& source) override {
    if (auto* s = dynamic_cast<const TSettings*>(&source)) {
      value = s->value;
      return;
    }
    TPersistent::Assign(source);
  }
};

// A class that knows how to put itself into a TSettings (AssignTo side).
class TExporter : public TPersistent {
 public:
  int payload = 0;
  // This is the other side of the protocol: the source writes into a `TSettings`, or else falls
  // through to the base, which raises.
  void AssignTo(TPersistent& dest) const override {
    if (auto* d = dynamic_cast<TSettings*>(&dest)) {
      d->value = payload;
      return;
    }
    TPersistent::AssignTo(dest);
  }
};

class TUnrelated : public TPersistent {};

TEST(Assign, CopiesFromItsOwnClass) {
  TSettings a, b;
  b.value = 42;
  a.Assign(b);
  EXPECT_EQ(a.value, 42);
}

TEST(Assign, SourceMayAssignItselfToTheTarget) {
  TSettings target;
  TExporter source;
  source.payload = 9;
  target.Assign(source);
  EXPECT_EQ(target.value, 9);
}

// Neither class handles the pair, so the base `AssignTo` raises before anything is written.
TEST(Assign, UnrelatedSourceRaisesConversionErrorAndLeavesTargetUnchanged) {
  TSettings target;
  target.value = 5;
  TUnrelated source;
  try {
    target.Assign(source);
    FAIL() << "Assign accepted an unrelated source";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign a TUnrelated to a TSettings");
  }
  EXPECT_EQ(target.value, 5);
}

// `TComponent` overrides neither method, so both directions raise.
TEST(Assign, ComponentsKeepTheBaseBehaviour) {
  TComponent a, b;
  EXPECT_THROW(a.Assign(b), EConvertError);
  TSettings s;
  EXPECT_THROW(s.AssignTo(a), EConvertError);
}

TEST(ClassName, IsTheUnqualifiedDynamicClass) {
  TSettings s;
  // The name is taken through a base reference to check that it comes from the dynamic type.
  const TPersistent& p = s;
  EXPECT_EQ(p.ClassName(), u"TSettings");
  EXPECT_EQ(TComponent().ClassName(), u"TComponent");
}

}  // namespace
}  // namespace qmx
