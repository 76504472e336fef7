// Feature table: describe samples by typed features in a TFeatureMatrix,
// save the table to its text file and load it back into a second table.
//
//   usage: feature_table_save_load FILE
#include <iostream>

#include "qmx/qmx.h"

using namespace qmx;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: feature_table_save_load FILE\n";
    return 2;
  }
  const String file = FromUtf8(argv[1]);

  // Three features (columns) for two samples (rows); numbers from 1.
  TFeatureMatrix table;
  table.SetName(u"samples");
  table.SetNFeatures(3);
  table.SetNObjects(2);
  const struct {
    const char* name;
    TFeatKind kind;
  } features[] = {{"mineral", fkString}, {"density", fkDouble}, {"grains", fkInteger}};
  for (Integer f = 1; f <= 3; ++f) {
    TFeatProps props;
    ClearFeatProps(props);
    props.FeatNum = 100 + f;  // a number of our own choosing
    props.FeatName = ShortString<20>(features[f - 1].name);
    props.FeatKind = features[f - 1].kind;
    table.SetFeatProps(f, props);
  }
  table.SetFeatValStr(1, 1, u"quartz");
  table.SetFeatValDouble(2, 1, 2.65);
  table.SetFeatValint(3, 1, 120);
  table.SetFeatValStr(1, 2, u"calcite");
  table.SetFeatValDouble(2, 2, 2.71);
  table.SetFeatValint(3, 2, 85);

  table.Save(file);  // raises EInOutError when the file cannot be written

  // Load: 0 is success, -1 a missing file, -3 a malformed value.
  TFeatureMatrix loaded;
  const Integer status = loaded.Load(file);
  std::cout << "loaded with status " << status << ": " << loaded.NFeatures() << " features, "
            << loaded.NObjects() << " objects\n";
  if (status != 0) return 1;
  for (Integer obj = 1; obj <= loaded.NObjects(); ++obj) {
    std::cout << "object " << obj << ":";
    for (Integer f = 1; f <= loaded.NFeatures(); ++f) {
      std::cout << " " << ToUtf8(loaded.GetFeatProps(f).FeatName.ToString()) << "="
                << ToUtf8(loaded.GetFeatValStr(f, obj));
    }
    std::cout << "\n";
  }
  // The typed readers convert the stored text.
  const double mean = (loaded.GetFeatValDouble(2, 1) + loaded.GetFeatValDouble(2, 2)) / 2;
  std::cout << "mean density " << mean << "\n";
  return 0;
}
