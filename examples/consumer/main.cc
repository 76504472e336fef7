#include <iostream>

#include "qmx/qmx.h"

int main() {
  qmx::String name = qmx::StripLTBlanks(u"  sample 1  ");
  std::cout << qmx::ToUtf8(name) << "\n";
  std::cout << qmx::ToUtf8(qmx::MonthLong[qmx::lgGerman][3].ToString()) << "\n";
  return qmx::ProcStat == 0 ? 0 : 1;
}
