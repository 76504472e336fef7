# Script tests of the tour and of the smaller program fixes that go with it.

if(QMX_BUILD_TESTS)
  # The tour passes from any working folder, with its folder given relative
  # to it or absolute: the drives it maps onto its subfolders name the same
  # folders whatever the working folder becomes.
  qmx_cli_test(tour_relative_folder_from_another_working_folder [[
    mkdir -p $T/work/deeper $T/abs
    ( cd $T/work/deeper && $QMX tour ../rel-tour > $T/out.rel 2>&1 ) || { tail -20 $T/out.rel; exit 1; }
    grep -q '^all checks passed$' $T/out.rel || { grep FAILED $T/out.rel; exit 1; }
    [ -s $T/work/rel-tour/summary.txt ] || { echo "no summary in the relative folder"; exit 1; }
    ! grep -q FAILED $T/work/rel-tour/summary.txt || exit 1
    ( cd $T/work && $QMX tour plain > $T/out.plain 2>&1 ) || { grep FAILED $T/out.plain; exit 1; }
    ( cd / && $QMX tour $T/abs > $T/out.abs 2>&1 ) || { grep FAILED $T/out.abs; exit 1; } ]])
endif()

# Exhausted memory is a sentence in every command, never the C++ library's
# own text; the sanitizers reserve terabytes of address space, so this runs
# in plain builds only.
if(QMX_BUILD_TESTS AND NOT QMX_SANITIZE)
  qmx_cli_test(html_out_of_memory_is_a_sentence [[
    head -c 80000000 /dev/zero | tr '\0' a > $T/big.html
    ( ulimit -v 60000; $QMX html $T/big.html > /dev/null 2> $T/err ); s=$?
    [ $s -eq 1 ] || { echo "exit $s"; cat $T/err; exit 1; }
    grep -q '^qmx html: out of memory' $T/err || { cat $T/err; exit 1; }
    ! grep -q 'std::\|bad_alloc' $T/err ]])
endif()

if(QMX_BUILD_TESTS)
  # The save dialog's help says what ext does, and none of its examples
  # forces an extension onto a choice of several types (picking CSV would
  # still save a .txt name).
  qmx_cli_test(save_dialog_help_examples_are_predictable [[
    $QMX save-dialog --help > $T/help || exit 1
    grep -q 'whatever' $T/help && grep -q 'data.csv becomes' $T/help || { echo "ext is not explained"; exit 1; }
    grep -- "--params '" $T/help > $T/examples
    [ -s $T/examples ] || { echo "no example"; exit 1; }
    while IFS= read -r line; do
      types=$(printf '%s\n' "$line" | grep -o '|\*\.' | wc -l)
      if [ "$types" -gt 1 ] && printf '%s\n' "$line" | grep -q 'ext='; then
        echo "example forces one extension onto several types: $line"; exit 1
      fi
    done < $T/examples ]])
endif()

if(QMX_BUILD_TESTS)
  # A screen picture states the screen's resolution, 96 ppi: a pHYs chunk
  # before the pixel data with 3780 (0x0EC4) pixels per meter both ways.
  qmx_cli_test(marks_picture_states_the_screen_resolution [[
    $QMX marks --out $T/m.png > /dev/null || exit 1
    head -c 200 $T/m.png | od -An -tx1 -v | tr -s ' \n' ' ' > $T/head
    grep -q ' 00 00 00 09 70 48 59 73 00 00 0e c4 00 00 0e c4 01 95 2b 0e 1b .* 49 44 41 54 ' $T/head || { cat $T/head; exit 1; } ]])
endif()
