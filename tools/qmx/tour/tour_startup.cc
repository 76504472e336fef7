// Tour step: the library's start-up state and its object model.
#include <string>

#include "qmx/foundation/startup.h"
#include "qmx/foundation/status.h"
#include "qmx/platform/component.h"
#include "qmx/platform/short_string.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

void RunStartupStep(TourContext& tour) {
  std::string order;
  // The module names are joined with ", " in the order they started.
  for (std::string_view m : StartedModules()) order += std::string(order.empty() ? "" : ", ") + std::string(m);
  tour.Line("modules started: " + order);
  // Besides the count, only the first and ninth entries are checked.
  tour.Check(StartedModules().size() == kModuleNames.size() && StartedModules()[0] == "QMX_univconst" &&
                 StartedModules()[8] == "QMX_filesys",
             "nine modules started in order");
  tour.Check(ProcStat == 0.0, "ProcStat reads 0 after start-up");

  // Ownership: the owner destroys what it owns.
  auto owner = std::make_unique<TComponent>();
  // The owner takes the child, so `owner.reset()` destroys it and the child is never deleted
  // separately.
  auto* child = new TComponent(owner.get());
  child->SetName(u"Child1");
  // The lowercase lookup is expected to find "Child1", so names are compared without regard to
  // case.
  tour.Check(owner->FindComponent(u"child1") == child, "an owner finds its component by name");
  const String message = child->ErrorMessage(u"not enough memory");
  tour.Line("component message: " + ToUtf8(message));
  tour.Check(message == u"Component \"Child1\": not enough memory", "component message form");
  owner.reset();

  // The UTF-8 input's two-byte "ä" is stored as one Windows-1252 byte, so "Jänner" takes 6 of the
  // 10 bytes.
  const ShortString<10> month("J\xC3\xA4nner");
  tour.Check(month.Bytes() == "J\xE4nner" && month.ToString() == u"J\u00E4nner",
             "short strings hold Windows-1252 bytes");
}

}  // namespace

QMX_TOUR_STEP(10, "Start-up and object model", &RunStartupStep);

}  // namespace qmx::tool
