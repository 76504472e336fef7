// Tour step: a feature matrix with a feature of every kind, saved to a file
// in the tour folder and loaded back; an associative array of settings.
#include <filesystem>
#include <memory>
#include <string>

#include "qmx/dstruct/assoc_array.h"
#include "qmx/dstruct/feature_matrix.h"
#include "qmx/platform/exceptions.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Builds the properties of one feature, putting the name and comment into ShortString fields of 20
// and 60.
TFeatProps Feature(Integer num, const char* name, TFeatKind kind, const char* comment) {
  TFeatProps p;
  p.FeatNum = num;
  p.FeatName = ShortString<20>(name);
  p.FeatKind = kind;
  p.Comment = ShortString<60>(comment);
  return p;
}

void FeatureMatrixPart(TourContext& tour) {
  // Three rock samples described by an integer, a floating-point, a string,
  // a tri-state and a still undefined feature.
  auto fm = std::make_unique<TFeatureMatrix>();
  fm->SetName(u"Samples");
  int changes = 0;
  // Counts the notifications of the setup; the number is only reported, not checked.
  fm->OnChange = [&](TObject*) { ++changes; };
  // Five features by three objects. Feature and object indices start at 1 in the setters below.
  fm->Resize(5, 3);
  fm->SetFeatProps(1, Feature(10, "Grains", fkInteger, "grains counted per square millimetre"));
  fm->SetFeatProps(2, Feature(20, "Density", fkDouble, "g/cm3"));
  TFeatProps rock = Feature(30, "Rock", fkString, "");
  // Rock carries a semicolon-separated list of preset values and the Sorted flag, and both are
  // compared after the reload.
  rock.PresetValues = u"granite;basalt;gneiss";
  rock.Sorted = true;
  fm->SetFeatProps(3, rock);
  fm->SetFeatProps(4, Feature(40, "Magnetic", fkTriState, ""));
  fm->SetFeatProps(5, Feature(50, "Later", fkUndefined, "to be defined"));
  fm->ResetToDefault();
  fm->SetFeatValint(1, 1, 1250);
  // Values may be given as text: "-3" here for the integer feature, and "FALSE" below for the
  // tri-state feature, which the loaded matrix must read as tsFalse.
  fm->SetFeatValStr(1, 2, u"-3");
  fm->SetFeatValDouble(2, 1, 2.65);
  fm->SetFeatValDouble(2, 2, 1.0 / 3);
  fm->SetFeatValDouble(2, 3, 1e20);
  fm->SetFeatValStr(3, 1, u"granite");
  // A text outside the preset list and containing a comma must also come back unchanged from the
  // round trip.
  fm->SetFeatValStr(3, 2, u"Basalt, porous");
  fm->SetFeatValTriState(4, 1, tsTrue);
  fm->SetFeatValStr(4, 2, u"FALSE");
  tour.Line("matrix of " + std::to_string(fm->NFeatures()) + " features x " + std::to_string(fm->NObjects()) +
            " objects, " + std::to_string(changes) + " change notifications");

  bool refused = false;
  try {
    // 1.5 is no integer, so the check expects an EQMXDStructError and expects object 3 of feature
    // 1 to still read "0".
    fm->SetFeatValStr(1, 3, u"1.5");
  } catch (const EQMXDStructError& e) {
    refused = true;
    tour.Line("refused: " + std::string(e.what()));
  }
  tour.Check(refused && fm->GetFeatValStr(1, 3) == u"0", "an integer feature refuses 1.5 and keeps its value");
  tour.Check(fm->GetFeatValStr(2, 2) == u"0.333333333333333" && fm->GetFeatValStr(2, 3) == u"1E20",
             "doubles are stored in the general format (15 digits, 1E20)");

  const std::filesystem::path file = tour.Folder() / "samples.fmx";
  // Save takes the path as a String, hence the conversion from UTF-8.
  fm->Save(FromUtf8(file.string()));
  tour.Line("saved " + file.filename().string());

  auto back = std::make_unique<TFeatureMatrix>();
  int backChanges = 0;
  back->OnChange = [&](TObject*) { ++backChanges; };
  // Loads into a fresh matrix with its own counter. The check expects exactly two notifications
  // however many values are read.
  const Integer code = back->Load(FromUtf8(file.string()));
  tour.Check(code == 0, "Load returns 0");
  tour.Check(backChanges == 2, "loading notifies twice (clear and end), not per value");
  bool same = back->NFeatures() == fm->NFeatures() && back->NObjects() == fm->NObjects();
  for (Integer f = 1; same && f <= fm->NFeatures(); ++f) {
    const TFeatProps a = fm->GetFeatProps(f);
    const TFeatProps b = back->GetFeatProps(f);
    same = a.FeatNum == b.FeatNum && a.FeatName == b.FeatName && a.FeatKind == b.FeatKind &&
           a.Comment == b.Comment && a.PresetValues == b.PresetValues && a.Sorted == b.Sorted;
    // Only the undefined feature skips the value comparison; its description is still compared
    // above.
    if (a.FeatKind == fkUndefined) continue;  // its values cannot be read as text
    for (Integer o = 1; same && o <= fm->NObjects(); ++o) same = fm->GetFeatValStr(f, o) == back->GetFeatValStr(f, o);
  }
  tour.Check(same, "descriptions and values survive the round trip");
  // FindFeatName(u"ROCK") must find Rock at 3, so names are matched regardless of case.
  tour.Check(back->GetFeatValInt(1, 1) == 1250 && back->GetFeatValDouble(2, 1) == 2.65 &&
                 back->GetFeatValTriState(4, 2) == tsFalse && back->FindFeatName(u"ROCK") == 3,
             "typed reading of the loaded matrix");

  // A matrix whose value would split its line is not written.
  fm->SetFeatValStr(3, 3, u"two\nlines");
  // The value with a line feed is set only in memory. The Save over the same file must throw
  // before the earlier file is spoiled.
  refused = false;
  try {
    fm->Save(FromUtf8((tour.Folder() / "samples.fmx").string()));
  } catch (const EQMXDStructError& e) {
    refused = true;
    tour.Line("refused: " + std::string(e.what()));
  }
  TFeatureMatrix again;
  // Loading into a new matrix shows that samples.fmx still holds the first save, where object 3 of
  // Rock was never set and reads empty.
  tour.Check(refused && again.Load(FromUtf8(file.string())) == 0 && again.GetFeatValStr(3, 3).empty(),
             "a value with a line break is refused and the saved file stays intact");
  // Load reports a missing file with -1 rather than an exception.
  tour.Check(again.Load(FromUtf8((tour.Folder() / "missing.fmx").string())) == -1, "a missing file gives -1");
}

void AssocArrayPart(TourContext& tour) {
  TAssocArray settings;
  // Add takes both integer and text values.
  settings.Add(u"Width", 640);
  settings.Add(u"Height", u"480 px");
  settings.Add(u"Scale", u" 1,5");
  settings.Add(u"Title", u"Overview");
  settings.Add(u"WIDTH", 800);  // the same key: keys ignore the case of A-Z
  std::string listing;
  for (Integer i = 1; i <= settings.NumEntries(); ++i) {
    // Entries, keys and values are numbered from 1.
    listing += (i > 1 ? ", " : "") + ToUtf8(settings.Keys(i)) + "=" + ToUtf8(settings.Values(i).ToString());
  }
  tour.Line("settings: " + listing);
  // WIDTH replaced the Width entry, so four entries remain and the lookup under the lower-case key
  // gives 800.
  tour.Check(settings.NumEntries() == 4 && settings.ResolveAsInt(u"width") == 800, "Add replaces a folded key");
  tour.Check(settings.ResolveAsInt(u"height") == 480 && settings.ResolveAsNumber(u"scale") == 1.5,
             "string values are scanned: 480 px gives 480, 1,5 gives 1.5");
  tour.Check(settings.Resolve(u"depth").IsNull() && settings.ResolveAsString(u"depth").empty(),
             "a missing key resolves to Null and the empty text");
  // Removing width, the first entry, moves Title, the last, into place 1. The check expects its
  // key back as the lower-case "title".
  settings.Remove(u"width");
  tour.Check(settings.Keys(1) == u"title" && settings.NumEntries() == 3, "Remove moves the last entry into the gap");
}

void RunFeatureMatrixStep(TourContext& tour) {
  // The two parts share no state; they only report in this order.
  FeatureMatrixPart(tour);
  AssocArrayPart(tour);
}

}  // namespace

// Registers RunFeatureMatrixStep under the number 75 with its title.
QMX_TOUR_STEP(75, "Feature matrix and associative array", &RunFeatureMatrixStep);

}  // namespace qmx::tool
