/*
 * Unit tests for three decoration settings classes: a text label, a crosshair and a date-time
 * label format. Each class is checked for its defaults, for how its setters store values and send
 * notifications, and for copying through Assign and AssignTo. The table-driven cases build a fresh
 * object for each case and attach an Events counter to its OnChange. They then run one setter and
 * check both the stored value and the number of notifications. The Settings template gives each
 * class a derived subclass, a fill routine and a field comparison, so one typed suite checks
 * AssignTo the same way for all three classes. The tests expect a copy to take every field and the
 * OnChange handler without firing any event, and a foreign class to raise EConvertError.
 */
#include "qmx/testing/test_support.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "qmx/decorations/crosshair.h"
#include "qmx/decorations/dt_label.h"
#include "qmx/decorations/text_label.h"
#include "qmx/platform/exceptions.h"

namespace qmx {
namespace {

// Counts a settings object's OnChange calls and checks the sender.
template <class T>
struct Events {
  // Installs a handler that counts calls and checks that the sender is the watched object. It
  // replaces any handler already set, so build it after the object and before the action under
  // test. The lambda captures this, so the Events object must stay in place and alive while the
  // watched object can still change.
  explicit Events(T& object) : object(object) {
    object.OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, &this->object);
      ++count;
    };
  }
  // The handler compares the sender's address with this reference.
  T& object;
  // The number of OnChange calls seen since the constructor ran.
  int count = 0;
};

// ---- TCustomTextLabel -------------------------------------------------------

TEST(TextLabel, NewLabelHasTheDefaults) {
  // Later cases rely on these defaults: the "unchanged" setter cases pass 100 for PosX, 10 for
  // PosY and 1 for Layer to show that a setter fires even when the value stays the same.
  const TCustomTextLabel label;
  EXPECT_EQ(label.PosX(), 100);
  EXPECT_EQ(label.PosY(), 10);
  EXPECT_EQ(label.Layer(), 1);
  EXPECT_EQ(label.ShadowDx(), 0);
  EXPECT_EQ(label.ShadowDy(), 0);
  EXPECT_EQ(label.ColorShadow(), 0x808080u);
  EXPECT_EQ(label.Alignment(), taCenter);
  EXPECT_EQ(label.VertAlignment(), vaBottom);
  EXPECT_EQ(label.AttachDat(), tlamNone);
  EXPECT_EQ(label.ColorBkg(), 0xC0C0C0u);
  EXPECT_EQ(label.ColorBrd(), 0x000000u);
  EXPECT_FALSE(label.Transparent());
  // The font is compared by its attributes with a default TFont, not by identity.
  EXPECT_TRUE(label.Font().SameAs(TFont()));
  EXPECT_EQ(label.Caption(), u"");
  EXPECT_EQ(label.Mode(), tlsimple);
  EXPECT_TRUE(label.Visible());
  // A new label has no handler, so setters called before one is assigned notify nobody.
  EXPECT_FALSE(label.OnChange);
}

// One setter case: a text for SCOPED_TRACE, the action, a predicate on the result, and the
// expected number of OnChange calls.
struct LabelSetterCase {
  const char* what;
  std::function<void(TCustomTextLabel&)> set;
  std::function<bool(const TCustomTextLabel&)> holds;
  // 0 means the setter rejected the value silently; 1 means it stored or re-stored the value and
  // notified once.
  int events;
};

// Most label setters notify even when the value does not change. Layer is the exception: a value
// outside 1..16 (0, 17 and -5 here) is dropped without an event, and the label keeps 1. For
// Caption, every character below a blank except line feed becomes a blank, including NUL, CR, 0x01
// and 0x1F, while DEL (0x7F) stays. Some cases call the short setter names (SetPosY, SetLayer,
// SetCaption...) to show that they follow the same rules as the SetTxtLbl names.
TEST(TextLabel, SettersStoreAndNotifyByTheirRules) {
  using L = TCustomTextLabel;
  const std::vector<LabelSetterCase> cases = {
      {"PosX", [](L& l) { l.SetTxtLblPosX(-2.5); }, [](const L& l) { return l.PosX() == -2.5; }, 1},
      {"PosX unchanged still fires", [](L& l) { l.SetTxtLblPosX(100); }, [](const L& l) { return l.PosX() == 100; }, 1},
      {"PosY", [](L& l) { l.SetTxtLblPosY(7); }, [](const L& l) { return l.PosY() == 7; }, 1},
      {"PosY unchanged still fires", [](L& l) { l.SetPosY(10); }, [](const L& l) { return l.PosY() == 10; }, 1},
      {"Layer 16", [](L& l) { l.SetTxtLblLayer(16); }, [](const L& l) { return l.Layer() == 16; }, 1},
      {"Layer 1 unchanged fires", [](L& l) { l.SetTxtLblLayer(1); }, [](const L& l) { return l.Layer() == 1; }, 1},
      {"Layer 0 ignored", [](L& l) { l.SetTxtLblLayer(0); }, [](const L& l) { return l.Layer() == 1; }, 0},
      {"Layer 17 ignored", [](L& l) { l.SetTxtLblLayer(17); }, [](const L& l) { return l.Layer() == 1; }, 0},
      {"Layer -5 ignored", [](L& l) { l.SetLayer(-5); }, [](const L& l) { return l.Layer() == 1; }, 0},
      {"ShadowDx", [](L& l) { l.SetTxtLblShadowDx(-3); }, [](const L& l) { return l.ShadowDx() == -3; }, 1},
      {"ShadowDy", [](L& l) { l.SetTxtLblShadowDy(4); }, [](const L& l) { return l.ShadowDy() == 4; }, 1},
      {"ShadowDy unchanged fires", [](L& l) { l.SetShadowDy(0); }, [](const L& l) { return l.ShadowDy() == 0; }, 1},
      {"ColorShadow", [](L& l) { l.SetTxtLblColorShadow(0x123456); }, [](const L& l) { return l.ColorShadow() == 0x123456u; }, 1},
      {"Alignment", [](L& l) { l.SetTxtLblAlignment(taLeftJustify); }, [](const L& l) { return l.Alignment() == taLeftJustify; }, 1},
      {"Alignment unchanged fires", [](L& l) { l.SetAlignment(taCenter); }, [](const L& l) { return l.Alignment() == taCenter; }, 1},
      {"VertAlignment", [](L& l) { l.SetTxtLblVertAlignment(vaTop); }, [](const L& l) { return l.VertAlignment() == vaTop; }, 1},
      {"AttachDat", [](L& l) { l.SetTxtLblScreenPos(tlamBoth); }, [](const L& l) { return l.AttachDat() == tlamBoth; }, 1},
      {"ColorBkg system colour", [](L& l) { l.SetTxtLblColorBkg(0xFF00000F); }, [](const L& l) { return l.ColorBkg() == 0xFF00000Fu; }, 1},
      {"ColorBrd", [](L& l) { l.SetTxtLblColorBrd(0x0000FF); }, [](const L& l) { return l.ColorBrd() == 0x0000FFu; }, 1},
      {"Transparent", [](L& l) { l.SetTxtLblTranspar(true); }, [](const L& l) { return l.Transparent(); }, 1},
      {"Transparent unchanged fires", [](L& l) { l.SetTransparent(false); }, [](const L& l) { return !l.Transparent(); }, 1},
      {"Mode", [](L& l) { l.SetTxtLblMode(tlShadow); }, [](const L& l) { return l.Mode() == tlShadow; }, 1},
      {"Visible", [](L& l) { l.SetTxtLblVisible(false); }, [](const L& l) { return !l.Visible(); }, 1},
      {"Caption plain", [](L& l) { l.SetTxtLblCaption(u"Peak <1> & more"); },
       [](const L& l) { return l.Caption() == u"Peak <1> & more"; }, 1},
      {"Caption tab becomes blank, line feed stays", [](L& l) { l.SetTxtLblCaption(u"a\tb\nc"); },
       [](const L& l) { return l.Caption() == u"a b\nc"; }, 1},
      {"Caption every control but LF, not DEL", [](L& l) { l.SetCaption(String(u"\x01\r\x1F\x7F\0\n", 6)); },
       [](const L& l) { return l.Caption() == u"   \x7F \n"; }, 1},
      {"Caption empty unchanged fires", [](L& l) { l.SetTxtLblCaption(u""); }, [](const L& l) { return l.Caption().empty(); }, 1},
  };
  // Each case gets a fresh label, so the defaults are the starting point and the "unchanged" cases
  // really pass the current value.
  for (const LabelSetterCase& c : cases) {
    SCOPED_TRACE(c.what);
    TCustomTextLabel label;
    // The counter is attached after construction, so only the setter's own notifications are
    // counted.
    Events<TCustomTextLabel> events(label);
    c.set(label);
    EXPECT_TRUE(c.holds(label));
    EXPECT_EQ(events.count, c.events);
  }
}


// SetTxtLblFont copies the given font's attributes into the TFont the label already owns instead
// of replacing that object. The address of Font() stays the same, both the label's OnChange and
// the font's own OnChange fire once, and later edits of the given font do not reach the label.
TEST(TextLabel, FontSetterCopiesIntoTheLabelsOwnFont) {
  TCustomTextLabel label;
  const TFont* own = &label.Font();
  int fontEvents = 0;
  // The copy must keep this handler on the label's own font for fontEvents to reach 1.
  label.Font().OnChange = [&](TObject*) { ++fontEvents; };
  Events<TCustomTextLabel> events(label);
  TFont given;
  given.SetName(u"Arial");
  given.SetSize(14);
  given.SetColor(0x0000FF);
  given.SetStyle({fsBold, fsUnderline});
  label.SetTxtLblFont(given);
  EXPECT_EQ(&label.Font(), own);
  EXPECT_NE(&label.Font(), &given);
  EXPECT_TRUE(label.Font().SameAs(given));
  EXPECT_EQ(events.count, 1);
  EXPECT_EQ(fontEvents, 1);
  // The label's object is independent of the one it was given.
  given.SetSize(30);
  EXPECT_EQ(label.Font().Size(), 14);
  // The same attributes again: the label still notifies.
  label.SetFont(label.Font());
  EXPECT_EQ(events.count, 2);
}

// A label class of a client: Assign accepts it as a source.
class TChartLabel : public TCustomTextLabel {};

// A persistent class that is no label.
class TOther : public TPersistent {};

// Moves every label field away from its default, so a copy that misses any field shows up in
// ExpectSameSettings. The fractional and tiny positions check that doubles are copied exactly. The
// background 0xFF00000F checks that a colour's high byte is kept.
void FillWithNonDefaults(TCustomTextLabel& l) {
  l.SetTxtLblPosX(-1.25);
  l.SetTxtLblPosY(3e-7);
  l.SetTxtLblLayer(9);
  l.SetTxtLblShadowDx(2);
  l.SetTxtLblShadowDy(-2);
  l.SetTxtLblColorShadow(0x010203);
  l.SetTxtLblAlignment(taRightJustify);
  l.SetTxtLblVertAlignment(vaCenter);
  l.SetTxtLblScreenPos(tlamYOnly);
  l.SetTxtLblColorBkg(0xFF00000F);
  l.SetTxtLblColorBrd(0x00FF00);
  l.SetTxtLblTranspar(true);
  TFont f;
  f.SetName(u"Courier");
  f.SetSize(8);
  f.SetStyle({fsItalic});
  l.SetTxtLblFont(f);
  l.SetTxtLblCaption(u"line 1\nline 2");
  l.SetTxtLblMode(tlBox);
  l.SetTxtLblVisible(false);
}

// Compares every readable setting. The font is compared with SameAs because each label owns a
// separate font object. OnChange is not compared here; the tests that need it check it by
// triggering a change.
void ExpectSameSettings(const TCustomTextLabel& a, const TCustomTextLabel& b) {
  EXPECT_EQ(a.PosX(), b.PosX());
  EXPECT_EQ(a.PosY(), b.PosY());
  EXPECT_EQ(a.Layer(), b.Layer());
  EXPECT_EQ(a.ShadowDx(), b.ShadowDx());
  EXPECT_EQ(a.ShadowDy(), b.ShadowDy());
  EXPECT_EQ(a.ColorShadow(), b.ColorShadow());
  EXPECT_EQ(a.Alignment(), b.Alignment());
  EXPECT_EQ(a.VertAlignment(), b.VertAlignment());
  EXPECT_EQ(a.AttachDat(), b.AttachDat());
  EXPECT_EQ(a.ColorBkg(), b.ColorBkg());
  EXPECT_EQ(a.ColorBrd(), b.ColorBrd());
  EXPECT_EQ(a.Transparent(), b.Transparent());
  EXPECT_TRUE(a.Font().SameAs(b.Font()));
  EXPECT_EQ(a.Caption(), b.Caption());
  EXPECT_EQ(a.Mode(), b.Mode());
  EXPECT_EQ(a.Visible(), b.Visible());
}

// Assign from a derived source copies every field and the source's OnChange handler into the
// target. It fires no event on the target, on the target's font or on the source, and the target
// keeps its own font object.
TEST(TextLabel, AssignCopiesEveryFieldAndTheHandlerWithoutEvents) {
  TChartLabel source;  // a derived source is accepted
  FillWithNonDefaults(source);
  int sourceEvents = 0;
  source.OnChange = [&](TObject*) { ++sourceEvents; };

  TCustomTextLabel target;
  const TFont* ownFont = &target.Font();
  int targetEvents = 0, fontEvents = 0;
  target.OnChange = [&](TObject*) { ++targetEvents; };
  target.Font().OnChange = [&](TObject*) { ++fontEvents; };
  // The target's own handler is overwritten by this call, which is why targetEvents stays 0 from
  // here on.
  target.Assign(source);

  ExpectSameSettings(target, source);
  EXPECT_EQ(&target.Font(), ownFont);
  EXPECT_EQ(targetEvents, 0);
  EXPECT_EQ(fontEvents, 0);
  EXPECT_EQ(sourceEvents, 0);
  // The handler came along: a change of the target now reaches the
  // source's handler. The font keeps its own handler.
  target.SetTxtLblPosX(5);
  EXPECT_EQ(sourceEvents, 1);
  EXPECT_EQ(targetEvents, 0);
  target.Font().SetSize(99);
  EXPECT_EQ(fontEvents, 1);
}

// Assign also works into a derived target. A TOther source makes both Assign and the foreign
// object's AssignTo throw EConvertError.
TEST(TextLabel, AssignToADerivedTargetAndFromAForeignSource) {
  TCustomTextLabel source;
  FillWithNonDefaults(source);
  TChartLabel derived;
  derived.Assign(source);
  ExpectSameSettings(derived, source);

  TCustomTextLabel label;
  FillWithNonDefaults(label);
  const TOther other;
  // The label is filled the same way as source, so the comparison below shows that the failed
  // Assign left every field unchanged.
  EXPECT_THROW(label.Assign(other), EConvertError);
  ExpectSameSettings(label, source);
  EXPECT_THROW(other.AssignTo(label), EConvertError);
}

// ---- TCrossHair ----------------------------------------------------------

TEST(CrossHair, NewCrossHairIsAllZero) {
  // A new crosshair starts at Layer 0, a value its layer setter never produces because that setter
  // clamps to 1..2.
  const TCrossHair c;
  EXPECT_EQ(c.PosX(), 0);
  EXPECT_EQ(c.PosY(), 0);
  EXPECT_EQ(c.Color(), 0u);
  EXPECT_EQ(c.Mode(), chOff);
  EXPECT_EQ(c.LineType(), psSolid);
  EXPECT_EQ(c.LineWid(), 0);
  EXPECT_EQ(c.Layer(), 0);
  EXPECT_FALSE(c.OnChange);
}

TEST(CrossHair, SettersStoreAndNotifyByTheirRules) {
  using C = TCrossHair;
  struct Case {
    const char* what;
    std::function<void(C&)> set;
    std::function<bool(const C&)> holds;
    int events;
  };
  // NaN is captured so that the SetPos case can store it and check it with std::isnan, because ==
  // cannot find it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"PosX", [](C& c) { c.SetCrossHPosX(1.5); }, [](const C& c) { return c.PosX() == 1.5; }, 1},
      {"PosX unchanged fires", [](C& c) { c.SetCrossHPosX(0); }, [](const C& c) { return c.PosX() == 0; }, 1},
      {"PosY unchanged fires", [](C& c) { c.SetCrossHPosY(0); }, [](const C& c) { return c.PosY() == 0; }, 1},
      {"PosY", [](C& c) { c.SetPosY(-4); }, [](const C& c) { return c.PosY() == -4; }, 1},
      {"Color", [](C& c) { c.SetCrossHColor(0xFF0000); }, [](const C& c) { return c.Color() == 0xFF0000u; }, 1},
      {"Mode", [](C& c) { c.SetCrossHMode(chCrossBox); }, [](const C& c) { return c.Mode() == chCrossBox; }, 1},
      {"LineType", [](C& c) { c.SetCrossHLineType(psDashDot); }, [](const C& c) { return c.LineType() == psDashDot; }, 1},
      {"LineType unchanged fires", [](C& c) { c.SetLineType(psSolid); }, [](const C& c) { return c.LineType() == psSolid; }, 1},
      {"LineWid", [](C& c) { c.SetCrossHLineWid(3); }, [](const C& c) { return c.LineWid() == 3; }, 1},
      {"Layer 0 clamps to 1", [](C& c) { c.SetCrossHLayer(0); }, [](const C& c) { return c.Layer() == 1; }, 1},
      {"Layer 5 clamps to 2", [](C& c) { c.SetCrossHLayer(5); }, [](const C& c) { return c.Layer() == 2; }, 1},
      {"Layer 2", [](C& c) { c.SetLayer(2); }, [](const C& c) { return c.Layer() == 2; }, 1},
      {"Layer minimum int", [](C& c) { c.SetCrossHLayer(-2147483647 - 1); }, [](const C& c) { return c.Layer() == 1; }, 1},
      {"SetPos same position", [](C& c) { c.SetPos(0, 0); }, [](const C& c) { return c.PosX() == 0 && c.PosY() == 0; }, 0},
      {"SetPos -0 equals 0", [](C& c) { c.SetPos(-0.0, 0); }, [](const C& c) { return c.PosX() == 0; }, 0},
      {"SetPos x differs", [](C& c) { c.SetPos(2, 0); }, [](const C& c) { return c.PosX() == 2 && c.PosY() == 0; }, 1},
      {"SetPos y differs", [](C& c) { c.SetPos(0, 3); }, [](const C& c) { return c.PosX() == 0 && c.PosY() == 3; }, 1},
      {"SetPos both, one event", [](C& c) { c.SetPos(4, 5); }, [](const C& c) { return c.PosX() == 4 && c.PosY() == 5; }, 1},
      {"SetPos NaN differs", [nan](C& c) { c.SetPos(nan, 0); }, [](const C& c) { return std::isnan(c.PosX()); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCrossHair cross;
    Events<TCrossHair> events(cross);
    c.set(cross);
    EXPECT_TRUE(c.holds(cross));
    EXPECT_EQ(events.count, c.events);
  }
}

class TChartCrossHair : public TCrossHair {};

// A crosshair's Assign follows the same contract as the label's: it copies fields and handler
// without events. A failed Assign from TOther leaves LineWid at the 1 set after the copy.
TEST(CrossHair, AssignCopiesFieldsAndHandlerWithoutEvents) {
  TChartCrossHair source;
  source.SetPos(1, 2);
  source.SetCrossHColor(0x00FFFF);
  source.SetCrossHMode(chBoth);
  source.SetCrossHLineType(psDot);
  source.SetCrossHLineWid(2);
  source.SetCrossHLayer(2);
  int sourceEvents = 0;
  source.OnChange = [&](TObject*) { ++sourceEvents; };
  TCrossHair target;
  int targetEvents = 0;
  target.OnChange = [&](TObject*) { ++targetEvents; };
  target.Assign(source);
  EXPECT_EQ(target.PosX(), 1);
  EXPECT_EQ(target.PosY(), 2);
  EXPECT_EQ(target.Color(), 0x00FFFFu);
  EXPECT_EQ(target.Mode(), chBoth);
  EXPECT_EQ(target.LineType(), psDot);
  EXPECT_EQ(target.LineWid(), 2);
  EXPECT_EQ(target.Layer(), 2);
  EXPECT_EQ(sourceEvents + targetEvents, 0);
  // Any setter on the target now reaches the source's handler, not the target's.
  target.SetCrossHLineWid(1);
  EXPECT_EQ(sourceEvents, 1);
  EXPECT_EQ(targetEvents, 0);

  const TOther other;
  EXPECT_THROW(target.Assign(other), EConvertError);
  EXPECT_EQ(target.LineWid(), 1);
}

// ---- TDTLabel ------------------------------------------------------------

TEST(DTLabel, NewObjectHasTheZeroSettings) {
  // The separators default to the NUL character, and MonthName defaults to false.
  const TDTLabel d;
  EXPECT_EQ(d.TimeFormat(), tfHHMMSS);
  EXPECT_EQ(d.DateSeparator(), u'\0');
  EXPECT_EQ(d.TimeSeparator(), u'\0');
  EXPECT_EQ(d.YearLength(), ylNone);
  EXPECT_FALSE(d.MonthName());
  EXPECT_EQ(d.DateOrder(), doMMDDYY);
  EXPECT_EQ(d.DateForTime(), dtNone);
  EXPECT_FALSE(d.OnChange);
}

// The TimeFormat and DateOrder setters notify even for unchanged values. The other five setters
// compare first and stay silent when the value is the same. Both SetDAteOrder and SetDateOrder are
// exercised and behave alike.
TEST(DTLabel, SettersCompareFirstExceptTimeFormatAndDateOrder) {
  using D = TDTLabel;
  struct Case {
    const char* what;
    std::function<void(D&)> set;
    std::function<bool(const D&)> holds;
    int events;
  };
  const std::vector<Case> cases = {
      {"TimeFormat", [](D& d) { d.SetTimeFormat(tfAMPM); }, [](const D& d) { return d.TimeFormat() == tfAMPM; }, 1},
      {"TimeFormat unchanged fires", [](D& d) { d.SetTimeFormat(tfHHMMSS); }, [](const D& d) { return d.TimeFormat() == tfHHMMSS; }, 1},
      {"DateOrder", [](D& d) { d.SetDAteOrder(doYYMMDD); }, [](const D& d) { return d.DateOrder() == doYYMMDD; }, 1},
      {"DateOrder unchanged fires", [](D& d) { d.SetDateOrder(doMMDDYY); }, [](const D& d) { return d.DateOrder() == doMMDDYY; }, 1},
      {"DateSeparator", [](D& d) { d.SetDateSeparator(u'.'); }, [](const D& d) { return d.DateSeparator() == u'.'; }, 1},
      {"DateSeparator unchanged", [](D& d) { d.SetDateSeparator(u'\0'); }, [](const D& d) { return d.DateSeparator() == u'\0'; }, 0},
      {"TimeSeparator", [](D& d) { d.SetTimeSeparator(u':'); }, [](const D& d) { return d.TimeSeparator() == u':'; }, 1},
      {"TimeSeparator unchanged", [](D& d) { d.SetTimeSeparator(u'\0'); }, [](const D& d) { return d.TimeSeparator() == u'\0'; }, 0},
      {"YearLength", [](D& d) { d.SetYearLength(ylYYYY); }, [](const D& d) { return d.YearLength() == ylYYYY; }, 1},
      {"YearLength unchanged", [](D& d) { d.SetYearLength(ylNone); }, [](const D& d) { return d.YearLength() == ylNone; }, 0},
      {"MonthName", [](D& d) { d.SetMonthName(true); }, [](const D& d) { return d.MonthName(); }, 1},
      {"MonthName unchanged", [](D& d) { d.SetMonthName(false); }, [](const D& d) { return !d.MonthName(); }, 0},
      {"DateForTime", [](D& d) { d.SetDateForTime(dtAllTicks); }, [](const D& d) { return d.DateForTime() == dtAllTicks; }, 1},
      {"DateForTime unchanged", [](D& d) { d.SetDateForTime(dtNone); }, [](const D& d) { return d.DateForTime() == dtNone; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDTLabel dt;
    Events<TDTLabel> events(dt);
    c.set(dt);
    EXPECT_TRUE(c.holds(dt));
    EXPECT_EQ(events.count, c.events);
  }
}

// A date-time label's Assign copies all seven fields and the handler without an event. A
// TCrossHair source is refused with EConvertError just like TOther, so another decoration class is
// no valid source.
TEST(DTLabel, AssignCopiesFieldsAndHandlerWithoutEvents) {
  TDTLabel source;
  source.SetTimeFormat(tfHHhMM);
  source.SetDateSeparator(u'/');
  source.SetTimeSeparator(u'h');
  source.SetYearLength(ylYY);
  source.SetMonthName(true);
  source.SetDAteOrder(doDDMMYY);
  source.SetDateForTime(dtOnePerDay);
  int sourceEvents = 0;
  source.OnChange = [&](TObject*) { ++sourceEvents; };
  TDTLabel target;
  target.Assign(source);
  EXPECT_EQ(target.TimeFormat(), tfHHhMM);
  EXPECT_EQ(target.DateSeparator(), u'/');
  EXPECT_EQ(target.TimeSeparator(), u'h');
  EXPECT_EQ(target.YearLength(), ylYY);
  EXPECT_TRUE(target.MonthName());
  EXPECT_EQ(target.DateOrder(), doDDMMYY);
  EXPECT_EQ(target.DateForTime(), dtOnePerDay);
  EXPECT_EQ(sourceEvents, 0);
  // Reaches the copied source handler; MonthName false is also the value checked after the failed
  // Assign calls below.
  target.SetMonthName(false);
  EXPECT_EQ(sourceEvents, 1);

  const TOther other;
  EXPECT_THROW(target.Assign(other), EConvertError);
  const TCrossHair cross;
  EXPECT_THROW(target.Assign(cross), EConvertError);
  EXPECT_FALSE(target.MonthName());
}

// ---- AssignTo, the same for the three classes ------------------------------

class TChartDTLabel : public TDTLabel {};

// Per class: a derived class of a client, a way to set every field away
// from its initial value, and a field-by-field comparison.
template <class T>
struct Settings;

// The text label reuses the helpers defined above.
template <>
struct Settings<TCustomTextLabel> {
  using Derived = TChartLabel;
  static void Fill(TCustomTextLabel& l) { FillWithNonDefaults(l); }
  static void ExpectSame(const TCustomTextLabel& a, const TCustomTextLabel& b) { ExpectSameSettings(a, b); }
};

// The crosshair's fill values match the ones used in its Assign test.
template <>
struct Settings<TCrossHair> {
  using Derived = TChartCrossHair;
  static void Fill(TCrossHair& c) {
    c.SetPos(1, 2);
    c.SetCrossHColor(0x00FFFF);
    c.SetCrossHMode(chBoth);
    c.SetCrossHLineType(psDot);
    c.SetCrossHLineWid(2);
    c.SetCrossHLayer(2);
  }
  // Compares all seven crosshair fields; OnChange is checked separately through events.
  static void ExpectSame(const TCrossHair& a, const TCrossHair& b) {
    EXPECT_EQ(a.PosX(), b.PosX());
    EXPECT_EQ(a.PosY(), b.PosY());
    EXPECT_EQ(a.Color(), b.Color());
    EXPECT_EQ(a.Mode(), b.Mode());
    EXPECT_EQ(a.LineType(), b.LineType());
    EXPECT_EQ(a.LineWid(), b.LineWid());
    EXPECT_EQ(a.Layer(), b.Layer());
  }
};

// The date-time label moves all seven fields from their defaults, with SetDAteOrder for the order.
template <>
struct Settings<TDTLabel> {
  using Derived = TChartDTLabel;
  static void Fill(TDTLabel& d) {
    d.SetTimeFormat(tfHHhMM);
    d.SetDateSeparator(u'/');
    d.SetTimeSeparator(u'h');
    d.SetYearLength(ylYY);
    d.SetMonthName(true);
    d.SetDAteOrder(doDDMMYY);
    d.SetDateForTime(dtOnePerDay);
  }
  // Compares all seven date-time fields.
  static void ExpectSame(const TDTLabel& a, const TDTLabel& b) {
    EXPECT_EQ(a.TimeFormat(), b.TimeFormat());
    EXPECT_EQ(a.DateSeparator(), b.DateSeparator());
    EXPECT_EQ(a.TimeSeparator(), b.TimeSeparator());
    EXPECT_EQ(a.YearLength(), b.YearLength());
    EXPECT_EQ(a.MonthName(), b.MonthName());
    EXPECT_EQ(a.DateOrder(), b.DateOrder());
    EXPECT_EQ(a.DateForTime(), b.DateForTime());
  }
};

// An empty typed fixture: each TYPED_TEST runs once for every class in DecorationClasses.
template <class T>
class AssignToTest : public ::testing::Test {};
using DecorationClasses = ::testing::Types<TCustomTextLabel, TCrossHair, TDTLabel>;
TYPED_TEST_SUITE(AssignToTest, DecorationClasses);

// a.AssignTo(c) fills c as c.Assign(a) would: every field and the handler,
// no event on either side.
TYPED_TEST(AssignToTest, FillsAnObjectOfTheSameClass) {
  using S = Settings<TypeParam>;
  // The source is filled with non-default values and given a counting handler before the copy.
  TypeParam source;
  S::Fill(source);
  int sourceEvents = 0;
  source.OnChange = [&](TObject*) { ++sourceEvents; };
  TypeParam dest;
  int destEvents = 0;
  dest.OnChange = [&](TObject*) { ++destEvents; };
  // A default object kept aside to show later that AssignTo also writes values back to their
  // defaults.
  const TypeParam fresh;

  source.AssignTo(dest);
  S::ExpectSame(dest, source);
  EXPECT_EQ(sourceEvents + destEvents, 0);
  // The handler came along.
  dest.Changed();
  EXPECT_EQ(sourceEvents, 1);
  EXPECT_EQ(destEvents, 0);

  // Through the other side of the protocol: the base Assign of a class that
  // has none of its own asks the source.
  TypeParam again;
  // Qualifying the call skips any Assign override in TypeParam, so this copy can only come through
  // the source's AssignTo.
  again.TPersistent::Assign(source);
  S::ExpectSame(again, source);
  // A fresh object assigned back restores the initial values.
  fresh.AssignTo(dest);
  S::ExpectSame(dest, fresh);
}

// A client's derived object fills the library's class; the library's object
// is no instance of the client's class, and no other class is filled.
TYPED_TEST(AssignToTest, DerivedSourcesFillTheBaseClassOnly) {
  using S = Settings<TypeParam>;
  // A derived source fills an object of the base class.
  typename S::Derived derivedSource;
  S::Fill(derivedSource);
  TypeParam dest;
  derivedSource.AssignTo(dest);
  S::ExpectSame(dest, derivedSource);

  typename S::Derived derivedDest;
  const TypeParam fresh;
  // A base-class object is not an instance of Derived, so this AssignTo throws. derivedDest still
  // equals a fresh object afterwards, so nothing was written before the throw.
  EXPECT_THROW(dest.AssignTo(derivedDest), EConvertError);
  S::ExpectSame(derivedDest, fresh);

  // Copying between two objects of the same derived class is accepted.
  typename S::Derived sameDerived;
  derivedSource.AssignTo(sameDerived);
  S::ExpectSame(sameDerived, derivedSource);

  TOther other;
  EXPECT_THROW(dest.AssignTo(other), EConvertError);
}

// Each class refuses to fill the next one in the cycle label → crosshair → date-time label →
// label.
TEST(AssignTo, NoClassFillsAnotherDecorationClass) {
  TCustomTextLabel label;
  TCrossHair cross;
  TDTLabel dt;
  EXPECT_THROW(label.AssignTo(cross), EConvertError);
  EXPECT_THROW(cross.AssignTo(dt), EConvertError);
  EXPECT_THROW(dt.AssignTo(label), EConvertError);
}

}  // namespace
}  // namespace qmx
