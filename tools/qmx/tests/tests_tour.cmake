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

if(QMX_BUILD_TESTS)
  # The tour's page opened in headless Chromium: every image decodes, no
  # file fails to load, nothing reaches the network, no error; the
  # screenshot stays beside the page (tour-page/screenshot.png in this
  # build folder). Skipped, saying so, where Chromium or Python is missing
  # or Chromium cannot start.
  set(qmx_tour_page ${CMAKE_CURRENT_BINARY_DIR}/tour-page)
  add_test(NAME qmx_tour_page_in_browser
    COMMAND sh -c "command -v python3 > /dev/null || { echo 'skipped: python3 is not installed'; exit 77; }
                   rm -rf \"$1\" && \"$0\" tour \"$1\" > \"$1.log\" 2>&1 || { tail -20 \"$1.log\"; exit 1; }
                   grep -q '^Its page: .*/index.html$' \"$1.log\" || { echo 'the tour does not name its page'; exit 1; }
                   python3 \"$2\" \"$1/index.html\" \"$1/screenshot.png\""
            $<TARGET_FILE:qmx> ${qmx_tour_page} ${CMAKE_CURRENT_LIST_DIR}/check_page_in_browser.py)
  set_tests_properties(qmx_tour_page_in_browser PROPERTIES LABELS gui SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()

if(QMX_BUILD_TESTS)
  # The tour's page without a browser: UTF-8, one section per step of the
  # summary, every picture it shows is in the folder, links stay in the
  # folder, no script, no tag left unfilled; a failed check is counted at
  # the top and listed first, marked, in its step. (A folder in the place
  # of chart.png makes the decorations step fail.)
  qmx_cli_test(tour_page_lists_steps_and_failures_first [[
    mkdir -p $T/tour/chart.png
    $QMX tour $T/tour > $T/out 2>&1; s=$?
    [ $s -eq 1 ] || { echo "tour exit $s with a failing step"; exit 1; }
    p=$T/tour/index.html
    [ "$(tail -1 $T/out)" = "Its page: $p" ] || { echo "last line: $(tail -1 $T/out)"; exit 1; }
    iconv -f UTF-8 -t UTF-8 $p > /dev/null || { echo "not UTF-8"; exit 1; }
    ! grep -q '<#' $p || { echo "a tag is left unfilled"; exit 1; }
    ! grep -qi '<script' $p || { echo "the page has a script"; exit 1; }
    ! grep -Eqi '(src|href)="[a-z]+:' $p || { echo "a link leaves the folder"; exit 1; }
    steps=$(grep -c '^== ' $T/tour/summary.txt)
    [ "$(grep -c '<section' $p)" -eq $((steps - 1)) ] || { echo "sections: $(grep -c '<section' $p), steps $steps"; exit 1; }
    for f in $(grep -o '<img src="[^"]*"' $p | cut -d'"' -f2); do
      [ -f "$T/tour/$f" ] || { echo "missing picture $f"; exit 1; }
    done
    for f in chart.png marks.png marks-small.png palettes.png frames.png printout/page-0001-small.png; do
      grep -q "<img src=\"$f\"" $p || [ $f = chart.png ] || { echo "$f not shown"; exit 1; }
    done
    grep -q '<a href="printout/page-0001.png"><img src="printout/page-0001-small.png"' $p || { echo "no thumbnail link"; exit 1; }
    failed=$(grep -c '^FAILED' $T/tour/summary.txt)
    grep -q "$failed of [0-9]* checks FAILED" $p || { echo "the result does not count $failed failures"; exit 1; }
    # The decorations step: its first check is the failure, marked.
    sed -n '/<h2>[0-9]*\. Decorations/,/<\/section>/p' $p | grep '<li' | head -1 | grep -q 'class="failed".*FAILED.*step raised' \
      || { sed -n '/Decorations/,/<\/ul>/p' $p | head -8; exit 1; }
    grep -q '<span class="swatch" style="background:#7F0000">' $p || { echo "no colour swatch"; exit 1; }
    grep -q '<th>CPU_VendorString</th>\|<td>CPU_VendorString</td>' $p || { echo "no CPUID table"; exit 1; } ]])
endif()
