/*
 * Tests TFont as a plain value: its defaults, setters that fire OnChange only on a real change,
 * the points-to-pixels rounding of PixelHeight, Assign and copy taking the attributes but never
 * the handler, SameAs over each attribute, and Assign refusing a non-font source. Every test
 * builds fresh fonts, so each case starts from the defaults. ChangeCounter hooks a lambda onto a
 * font's OnChange that checks the sender and counts calls.
 */
#include "qmx/testing/test_support.h"

#include <climits>
#include <functional>
#include <vector>

#include "qmx/platform/font.h"

namespace qmx {
namespace {

// Counts OnChange calls and checks the sender.
struct ChangeCounter {
  int count = 0;
  // The lambda captures the counter and the font by reference, so both must outlive every setter
  // call made on the font.
  void Hook(TFont& font) {
    font.OnChange = [this, &font](TObject* sender) {
      EXPECT_EQ(sender, &font);
      ++count;
    };
  }
};

TEST(Font, NewFontHasTheDefaults) {
  const TFont font;
  EXPECT_EQ(font.Name(), u"DejaVu Sans");
  EXPECT_EQ(font.Size(), 10);
  EXPECT_EQ(font.Color(), 0x000000u);
  EXPECT_TRUE(font.Style().Empty());
  EXPECT_EQ(font.PixelsPerInch(), 96);
  EXPECT_FALSE(font.OnChange);
}

TEST(Font, SettersStoreAndNotifyOnlyOnRealChanges) {
  struct Case {
    const char* what;
    std::function<void(TFont&)> set;
    std::function<bool(const TFont&)> holds;
    bool fires;
  };
  const std::vector<Case> cases = {
      {"name", [](TFont& f) { f.SetName(u"Arial"); }, [](const TFont& f) { return f.Name() == u"Arial"; }, true},
      {"same name", [](TFont& f) { f.SetName(u"DejaVu Sans"); }, [](const TFont& f) { return f.Name() == u"DejaVu Sans"; }, false},
      {"size", [](TFont& f) { f.SetSize(12); }, [](const TFont& f) { return f.Size() == 12; }, true},
      {"same size", [](TFont& f) { f.SetSize(10); }, [](const TFont& f) { return f.Size() == 10; }, false},
      {"negative size kept", [](TFont& f) { f.SetSize(-3); }, [](const TFont& f) { return f.Size() == -3; }, true},
      {"color", [](TFont& f) { f.SetColor(0x0000FF); }, [](const TFont& f) { return f.Color() == 0x0000FFu; }, true},
      {"system color", [](TFont& f) { f.SetColor(0xFF000008); }, [](const TFont& f) { return f.Color() == 0xFF000008u; }, true},
      {"same color", [](TFont& f) { f.SetColor(0); }, [](const TFont& f) { return f.Color() == 0u; }, false},
      {"style", [](TFont& f) { f.SetStyle({fsBold, fsStrikeOut}); },
       [](const TFont& f) { return f.Style() == TFontStyles{fsStrikeOut, fsBold}; }, true},
      {"same style", [](TFont& f) { f.SetStyle({}); }, [](const TFont& f) { return f.Style().Empty(); }, false},
      {"ppi", [](TFont& f) { f.SetPixelsPerInch(300); }, [](const TFont& f) { return f.PixelsPerInch() == 300; }, true},
      {"ppi 0 ignored", [](TFont& f) { f.SetPixelsPerInch(0); }, [](const TFont& f) { return f.PixelsPerInch() == 96; }, false},
      {"negative ppi ignored", [](TFont& f) { f.SetPixelsPerInch(-72); }, [](const TFont& f) { return f.PixelsPerInch() == 96; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh font per case makes the "same" cases set exactly the default value (DejaVu Sans, 10,
    // black, no style), which must fire nothing.
    TFont font;
    ChangeCounter counter;
    counter.Hook(font);
    c.set(font);
    EXPECT_TRUE(c.holds(font));
    // Ignored values (ppi 0 or below) must neither be stored nor fire, while a negative size is
    // stored and fires.
    EXPECT_EQ(counter.count, c.fires ? 1 : 0);
  }
}

TEST(Font, PixelHeightRoundsPointsAtTheResolution) {
  struct Case {
    int size, ppi, pixels;
  };
  // Expected pixels are Size * PPI / 72 rounded: 10 pt at 96 is 13.33, giving 13; 8 pt is 10.67,
  // giving 11; 10 pt at 300 is 41.67, giving 42; -9 pt gives -12. INT_MAX and INT_MIN overflow the
  // product and are limited to the int range.
  const Case cases[] = {{10, 96, 13}, {12, 96, 16}, {9, 96, 12}, {8, 96, 11}, {10, 72, 10},
                        {10, 300, 42}, {0, 96, 0}, {-12, 96, -16}, {-9, 96, -12}, {INT_MAX, 96, INT_MAX},
                        {INT_MIN, 96, INT_MIN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " pt at " << c.ppi);
    TFont font;
    font.SetSize(c.size);
    font.SetPixelsPerInch(c.ppi);
    EXPECT_EQ(font.PixelHeight(), c.pixels);
  }
}

TEST(Font, AssignCopiesAttributesNotHandlerAndNotifiesOnce) {
  TFont source;
  source.SetName(u"Arial");
  source.SetSize(14);
  source.SetColor(0x123456);
  source.SetStyle({fsItalic, fsUnderline});
  source.SetPixelsPerInch(120);
  int sourceEvents = 0;
  source.OnChange = [&](TObject*) { ++sourceEvents; };

  TFont target;
  ChangeCounter counter;
  counter.Hook(target);
  // The target's own counter sees one event even though five attributes differ.
  target.Assign(source);
  EXPECT_TRUE(target.SameAs(source));
  EXPECT_EQ(target.Name(), u"Arial");
  EXPECT_EQ(target.Size(), 14);
  EXPECT_EQ(target.Color(), 0x123456u);
  EXPECT_EQ(target.Style(), (TFontStyles{fsItalic, fsUnderline}));
  EXPECT_EQ(target.PixelsPerInch(), 120);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(sourceEvents, 0);
  // The target keeps its own handler.
  target.SetSize(15);
  EXPECT_EQ(counter.count, 2);
  EXPECT_EQ(sourceEvents, 0);

  // Assigning an equal font, or the font itself, changes nothing.
  target.SetSize(14);
  // The count is reset here because SetSize(14) itself fired; only the two Assign calls below are
  // measured.
  counter.count = 0;
  target.Assign(source);
  target.Assign(target);
  EXPECT_EQ(counter.count, 0);
}

TEST(Font, CopyTakesAttributesButNotTheHandler) {
  TFont source;
  source.SetName(u"Courier");
  source.SetStyle({fsBold});
  source.OnChange = [](TObject*) {};
  const TFont copy(source);
  EXPECT_TRUE(copy.SameAs(source));
  // The copy constructor leaves OnChange empty even though the source has a handler.
  EXPECT_FALSE(copy.OnChange);
}

TEST(Font, SameAsLooksAtEveryAttribute) {
  const std::vector<std::function<void(TFont&)>> edits = {
      [](TFont& f) { f.SetName(u"x"); }, [](TFont& f) { f.SetSize(11); },
      [](TFont& f) { f.SetColor(1); }, [](TFont& f) { f.SetStyle({fsUnderline}); },
      [](TFont& f) { f.SetPixelsPerInch(97); }};
  for (std::size_t i = 0; i < edits.size(); ++i) {
    SCOPED_TRACE(i);
    TFont a, b;
    edits[i](b);
    // Each edit changes one attribute of b, and SameAs is checked both ways.
    EXPECT_FALSE(a.SameAs(b));
    EXPECT_FALSE(b.SameAs(a));
  }
}

// Another persistent class, to check that a font refuses foreign sources.
class TNotAFont : public TPersistent {};

TEST(Font, AssignFromAnotherClassRaisesAndKeepsTheFont) {
  TFont font;
  font.SetSize(20);
  const TNotAFont other;
  // A source that is not a TFont falls to the base behaviour, which throws EConvertError and
  // leaves the font's size at 20.
  EXPECT_THROW(font.Assign(other), EConvertError);
  EXPECT_EQ(font.Size(), 20);
}

}  // namespace
}  // namespace qmx
