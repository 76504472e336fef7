# Installs the built library into a scratch prefix, builds the programs of
# examples/ against it and runs each on sample data, checking its output.
# Run with: cmake -DBUILD=<build dir> -DSOURCE=<source dir> -P CheckExamples.cmake
set(work "${BUILD}/examples-check")
set(prefix "${work}/prefix")
set(bin "${work}/build")
set(data "${work}/data")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${data}")

# Runs a command; fails unless it exits with `expect` (default 0). Its
# standard output is in `last_output`.
function(run)
  cmake_parse_arguments(R "" "EXPECT" "" ${ARGN})
  if(NOT DEFINED R_EXPECT)
    set(R_EXPECT 0)
  endif()
  execute_process(COMMAND ${R_UNPARSED_ARGUMENTS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL R_EXPECT)
    message(FATAL_ERROR "exit ${rc}, not ${R_EXPECT}: ${R_UNPARSED_ARGUMENTS}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

# Fails unless the last output matches `regex`.
function(expect name regex)
  if(NOT last_output MATCHES "${regex}")
    message(FATAL_ERROR "${name} printed:\n${last_output}\nwhich does not match: ${regex}")
  endif()
  message(STATUS "${name}: ok")
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")
run(${CMAKE_COMMAND} -S "${SOURCE}/examples" -B "${bin}" -G Ninja -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build "${bin}")

run("${bin}/feature_table_save_load" "${data}/samples.fmx")
expect(feature_table_save_load
  "^loaded with status 0: 3 features, 2 objects\nobject 1: mineral=quartz density=2.65 grains=120\nobject 2: mineral=calcite density=2.71 grains=85\nmean density 2.68\n$")

run("${bin}/chart_to_png" "${data}/chart.png")
expect(chart_to_png "^wrote .*chart.png \\(400 x 260\\)\npixel at the first mark: \\$00C04000\n$")
file(READ "${data}/chart.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "chart.png is no PNG file: ${signature}")
endif()

file(MAKE_DIRECTORY "${data}/tree/sub/deeper")
file(WRITE "${data}/tree/a.txt" "alpha\n")
file(WRITE "${data}/tree/sub/b.txt" "beta\n")
string(REPEAT "0123456789" 3000 big)
file(WRITE "${data}/tree/sub/deeper/c.dat" "${big}")
run("${bin}/tree_copy_with_progress" "${data}/tree" "${data}/copy")
expect(tree_copy_with_progress "^copied 3 of 3 files\n$")
file(READ "${data}/copy/sub/deeper/c.dat" copied)
if(NOT copied STREQUAL big)
  message(FATAL_ERROR "the tree copy's c.dat differs from the source")
endif()

# Ctrl-C: the program is frozen once it copies (SIGSTOP), interrupted and
# let go, so the interrupt always lands during the copy.
file(MAKE_DIRECTORY "${data}/many")
string(REPEAT "x" 32768 block)
foreach(i RANGE 1 1500)
  file(WRITE "${data}/many/f${i}.dat" "${block}")
endforeach()
file(WRITE "${work}/interrupt.sh" [[
"$1" "$2/many" "$2/many-copy" > "$2/abort.out" 2> "$2/abort.err" &
pid=$!
n=0
until grep -q 'file [0-9]* of 1500' "$2/abort.err" 2> /dev/null; do
  sleep 0.01
  n=$((n + 1))
  [ $n -lt 3000 ] || { kill $pid; echo 'no progress shown'; exit 1; }
done
kill -STOP $pid && kill -INT $pid && kill -CONT $pid
wait $pid
echo "exit $?"
cat "$2/abort.out"
]])
run(sh "${work}/interrupt.sh" "${bin}/tree_copy_with_progress" "${data}")
expect(tree_copy_with_progress_ctrl_c "^exit 130\naborted after [0-9]+ of 1500 files\n$")
string(REGEX MATCH "after ([0-9]+)" done "${last_output}")
if(CMAKE_MATCH_1 GREATER_EQUAL 1500)
  message(FATAL_ERROR "the interrupted copy went on to the end")
endif()

file(WRITE "${data}/log.txt" "run 1 ok\r\nrun 2 FAILED: disk full\nrun 3 ok\rrun 4 failed: timeout\n")
run("${bin}/regex_search_lines" "fail[a-z]*: [a-z]+" "${data}/log.txt" -i)
expect(regex_search_lines
  "^2: run 2 FAILED: disk full    \\[FAILED: disk at 7\\]\n4: run 4 failed: timeout    \\[failed: timeout at 7\\]\n2 of 4 lines match\n$")
run("${bin}/regex_search_lines" "*a" "${data}/log.txt" EXPECT 2)  # a pattern that cannot compile

file(WRITE "${data}/page.html" "<h1><#Title upper></h1>\n<p>By <#operator> at <#temperature> C; <#missing x=1></p>\n")
run("${bin}/html_from_template" "${data}/page.html" "${data}/out.html")
expect(html_from_template
  "^3 tags filled, 1 left as they were\n<h1>RUN 42</h1>\r?\n<p>By M\\. Keller at 21\\.5 C; <#missing x=1></p>\r?\n$")
# (execute_process and file(READ) hand CR LF over as LF; the bytes are
# compared in hexadecimal.)
file(READ "${data}/out.html" page HEX)
string(HEX "<h1>RUN 42</h1>\r\n<p>By M. Keller at 21.5 C; <#missing x=1></p>\r\n" expected)
if(NOT page STREQUAL expected)
  message(FATAL_ERROR "out.html holds (hexadecimal): ${page}")
endif()

run("${bin}/colors_and_palette" "${data}/rainbow.pal")
expect(colors_and_palette
  "^orange is \\$000080FF \\(255, 128, 0\\)\nHSI: hue 30\\.1, saturation 1\\.00, intensity 1\\.00\nCMYK: 0\\.00 0\\.50 1\\.00 0\\.00\ngrey level 152, halfway to blue \\$007F407F\n\\$0000FF is named \"Red\"\nrainbow over 16 entries: \\$00680048 \\$00FCD200 \\$0000C7FF \\$00000040\nnearest entry to orange: 12 \\(distance 0\\.1\\)\n$")
file(STRINGS "${data}/rainbow.pal" lines)
list(LENGTH lines count)
if(count LESS 16)
  message(FATAL_ERROR "rainbow.pal has ${count} lines")
endif()

run("${bin}/cpu_identification")
if(last_output STREQUAL "this processor has no CPUID instruction\n")
  message(STATUS "cpu_identification: ok (no CPUID)")
else()
  expect(cpu_identification "^vendor: +[^\n]+\nbrand: [^\n]*\nsignature: [0-9A-F]+ \\(family [0-9]+, model [0-9]+, stepping [0-9]+\\)\nfeatures:\n(  [0-9]+: [^\n]+\n)+processors: [1-9][0-9]*\nclock: +[0-9]+ MHz\n$")
endif()
