# The suite runs against the module of the build tree (PYTHONPATH set by
# ctest) under Debian's python3.
import qmx  # noqa: F401  (a failing import fails every test at once)
