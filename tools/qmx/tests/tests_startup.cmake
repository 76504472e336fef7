# The program's start-up: linked with the static archives, qmx loads no
# shared library but the C library's own (libc, libm, the loader), and runs.
if(QMX_BUILD_TESTS AND qmx_static_ok)
  qmx_cli_test(loads_only_the_c_library [[
    libs=$(ldd "$QMX" | awk '{print $1}' | grep -v -E '^(linux-vdso|/lib64/ld-linux|libc\.so|libm\.so)')
    test -z "$libs" || { echo "qmx loads: $libs"; exit 1; }
    "$QMX" --version | grep -q '^QMX BasePack '
  ]])
endif()
