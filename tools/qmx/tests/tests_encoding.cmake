# The program speaks UTF-8: --encoding in the commands that read or write
# text files, the one rule for options and operands, and the commands' own
# files. Included from tools/qmx/CMakeLists.txt (qmx_cli_test is defined there).
if(NOT QMX_BUILD_TESTS)
  return()
endif()

# A UTF-8 file with and without a byte-order mark, and a Windows-1252 file
# holding the byte FC (ü): the same search finds the same word in each, the
# mark is never printed nor counted in positions, and output is UTF-8.
qmx_cli_test(textfile_reads_each_encoding [[
  printf 'eins\r\nzwei gr\303\274n\r\n' > $T/plain.txt
  printf '\357\273\277gr\303\274n\r\nzwei\r\n' > $T/bom.txt
  printf 'eins\r\nzwei gr\374n\r\n' > $T/cp.txt
  printf '\357\273\277' > $T/only-bom.txt
  for f in plain cp; do
    [ "$($QMX textfile find grün $T/$f.txt)" = "6:zwei grün" ] || { echo "find in $f: $($QMX textfile find grün $T/$f.txt)"; exit 1; }
    [ "$($QMX textfile tail -n 1 $T/$f.txt)" = "zwei grün" ] || { echo "tail of $f"; exit 1; }
  done
  [ "$($QMX textfile find grün $T/bom.txt)" = "1:grün" ] || { echo "the mark counted: $($QMX textfile find grün $T/bom.txt)"; exit 1; }
  [ "$($QMX textfile tail $T/bom.txt | head -1 | od -An -c | tr -d ' \n')" = 'gr303274n\n' ] || { echo "the mark printed"; exit 1; }
  [ "$($QMX textfile count $T/only-bom.txt)" = 0 ] || { echo "a lone mark is a line"; exit 1; }
  # Asked for explicitly, the encoding wins over what the bytes suggest.
  [ "$($QMX textfile tail --encoding cp1252 -n 1 $T/plain.txt)" = "zwei grÃ¼n" ] || { echo "cp1252 not taken"; exit 1; }
  [ "$($QMX textfile --encoding utf8 tail -n 1 $T/cp.txt | od -An -tx1 | tr -d ' \n')" = "7a776569206772efbfbd6e0a" ] || { echo "utf8 not taken"; exit 1; }
  $QMX textfile --encoding latin1 count $T/cp.txt 2> $T/err; s=$?
  [ $s -eq 2 ] && grep -q "bad encoding 'latin1'" $T/err || { echo "bad encoding: exit $s"; cat $T/err; exit 1; } ]])

# Appending keeps an existing file's encoding, creates new files as UTF-8
# without a mark, and refuses a character the file's encoding cannot hold:
# exit 1, the character and its place named, the file unchanged.
qmx_cli_test(textfile_append_in_the_files_encoding [[
  printf 'eins\r\n' > $T/utf8.txt
  printf '\357\273\277eins\r\n' > $T/bom.txt
  printf 'gr\374n\r\n' > $T/cp.txt
  $QMX textfile append $T/utf8.txt "zwei ü" || exit 1
  $QMX textfile append $T/bom.txt "zwei ü" || exit 1
  $QMX textfile append $T/cp.txt "zwei ü" || exit 1
  $QMX textfile append $T/new.txt "日本 ok" || exit 1
  [ "$(od -An -c $T/utf8.txt | tr -d ' \n')" = 'eins\r\nzwei303274\r\n' ] || { od -c $T/utf8.txt; exit 1; }
  [ "$(od -An -c $T/bom.txt | tr -d ' \n')" = '357273277eins\r\nzwei303274\r\n' ] || { od -c $T/bom.txt; exit 1; }
  [ "$(od -An -c $T/cp.txt | tr -d ' \n')" = 'gr374n\r\nzwei374\r\n' ] || { od -c $T/cp.txt; exit 1; }
  [ "$(od -An -tx1 $T/new.txt | tr -d ' \n')" = 'e697a5e69cac206f6b0d0a' ] || { od -c $T/new.txt; exit 1; }
  cp $T/cp.txt $T/before.txt
  $QMX textfile append $T/cp.txt "fine" "日本 ok" > $T/out 2> $T/err; s=$?
  [ $s -eq 1 ] || { echo "unencodable: exit $s"; exit 1; }
  grep -q '"日" (U+65E5), character 1 of line 2, in Windows-1252' $T/err || { cat $T/err; exit 1; }
  cmp $T/cp.txt $T/before.txt || { echo "the Windows-1252 file was changed"; exit 1; }
  ! grep -q '?' $T/cp.txt || { echo "a silent ?"; exit 1; }
  $QMX textfile append --encoding cp1252 $T/new-cp.txt "ü" || exit 1
  [ "$(od -An -tx1 $T/new-cp.txt | tr -d ' \n')" = 'fc0d0a' ] || { echo "--encoding cp1252 on a new file"; exit 1; } ]])

# The label element keeps the library's bytes (Windows-1252) unless UTF-8
# is asked for; a caption outside Windows-1252 is an error, nothing written.
qmx_cli_test(label_caption_encodings [[
  $QMX label write --caption 'Temp °C é' --out $T/cp.xml || exit 1
  grep -q "<caption>Temp $(printf '\260')C $(printf '\351')</caption>" $T/cp.xml || { echo "not Windows-1252"; od -c $T/cp.xml; exit 1; }
  $QMX label write --caption 'Temp °C é 中' > $T/out 2> $T/err; s=$?
  [ $s -eq 1 ] && [ ! -s $T/out ] || { echo "stdout: exit $s"; exit 1; }
  grep -q 'character 11 of the caption, "中" (U+4E2D), cannot be written in Windows-1252' $T/err || { cat $T/err; exit 1; }
  $QMX label write --caption 'Temp °C é 中' --out $T/refused.xml 2> $T/err; s=$?
  [ $s -eq 1 ] && [ ! -e $T/refused.xml ] || { echo "--out: exit $s"; exit 1; }
  $QMX label write --caption 'Temp °C é 中' --encoding utf8 --out $T/utf8.xml || exit 1
  grep -q '<caption>Temp °C é 中</caption>' $T/utf8.xml || { echo "not UTF-8"; exit 1; }
  [ "$($QMX label read $T/utf8.xml | grep Caption)" = "Caption: Temp °C é 中" ] || { echo "UTF-8 read back"; exit 1; }
  [ "$($QMX label read $T/cp.xml | grep Caption)" = "Caption: Temp °C é" ] || { echo "Windows-1252 read back"; exit 1; } ]])

# label read tells a missing element from one the file's end cut short.
qmx_cli_test(label_read_missing_or_cut_short [[
  $QMX label write --id a --out $T/l.xml || exit 1
  $QMX label read $T/l.xml --id b 2> $T/err; s=$?
  [ $s -eq 1 ] && grep -q 'no text label element with id "b"' $T/err || { echo "missing: exit $s"; cat $T/err; exit 1; }
  head -c 200 $T/l.xml > $T/cut.xml
  $QMX label read $T/cut.xml --id a 2> $T/err; s=$?
  [ $s -eq 1 ] && grep -q 'with id "a" .* is cut short' $T/err || { echo "cut short: exit $s"; cat $T/err; exit 1; } ]])

# label write to standard output needs no temporary folder and leaves no
# file in one.
qmx_cli_test(label_write_to_standard_output_without_temporary_files [[
  mkdir $T/tmp
  TMPDIR=$T/tmp $QMX label write --caption x > $T/a.xml || exit 1
  [ -z "$(ls -A $T/tmp)" ] || { echo "files left in TMPDIR"; ls -A $T/tmp; exit 1; }
  TMPDIR=$T/missing $QMX label write --caption x > $T/b.xml || { echo "TMPDIR missing"; exit 1; }
  env -u TMPDIR $QMX label write --caption x > $T/c.xml || { echo "TMPDIR unset"; exit 1; }
  cmp $T/a.xml $T/b.xml && cmp $T/a.xml $T/c.xml || exit 1
  grep -q '<caption>x</caption>' $T/a.xml ]])

# html: one encoding for template, values and page; --set-text escapes.
qmx_cli_test(html_encodings_and_set_text [[
  printf '<p>\303\274 <#name></p>\n' > $T/utf8.html
  printf '<p>\374 <#name></p>\n' > $T/cp.html
  $QMX html --set name=José $T/utf8.html > $T/page || exit 1
  [ "$(od -An -tx1 $T/page | tr -d ' \n')" = '3c703ec3bc204a6f73c3a93c2f703e0d0a' ] || { od -c $T/page; exit 1; }
  $QMX html --set name=José --out $T/page2 $T/utf8.html > /dev/null || exit 1
  cmp $T/page $T/page2 || { echo "--out differs"; exit 1; }
  $QMX html --set name=José $T/cp.html > $T/page || exit 1
  [ "$(od -An -tx1 $T/page | tr -d ' \n')" = '3c703efc204a6f73e93c2f703e0d0a' ] || { od -c $T/page; exit 1; }
  $QMX html --set name=中 $T/cp.html > $T/page 2> $T/err; s=$?
  [ $s -eq 1 ] && [ ! -s $T/page ] || { echo "unencodable value: exit $s"; exit 1; }
  grep -q 'character 1 of the value of name, "中" (U+4E2D)' $T/err || { cat $T/err; exit 1; }
  $QMX html --set name=中 --out $T/never.html $T/cp.html 2> /dev/null; [ ! -e $T/never.html ] || { echo "page written"; exit 1; }
  printf '<#a>|<#b>' > $T/t.html
  $QMX html --set-text 'a=<b>&"x"</b>' --set 'b=<b>&"x"</b>' $T/t.html > $T/page || exit 1
  [ "$(tr -d '\r\n' < $T/page)" = '&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;|<b>&"x"</b>' ] || { cat $T/page; exit 1; } ]])

# Only option positions are options, -- ends them, and an option's value is
# never an option, in every command alike.
qmx_cli_test(options_and_operands [[
  cd $T
  $QMX textfile append -- f.txt -x || exit 1
  [ ! -e ./-- ] && [ "$(cat f.txt)" = "$(printf -- '-x\r')" ] || { echo "append -- FILE"; ls -a; exit 1; }
  $QMX label write --caption -h > l.xml || exit 1
  grep -q '<caption>-h</caption>' l.xml || { echo "label --caption -h"; exit 1; }
  $QMX html --set -h t.html > out 2> err; s=$?
  [ $s -eq 2 ] && grep -q "wants NAME=VALUE, not '-h'" err || { echo "html --set -h: exit $s"; cat out err; exit 1; }
  $QMX password -n --help > out 2> err; s=$?
  [ $s -eq 2 ] && ! grep -q usage out || { echo "password -n --help: exit $s"; exit 1; }
  [ "$($QMX url encode -- -h)" = "-h" ] || { echo "url encode -- -h: $($QMX url encode -- -h)"; exit 1; }
  printf 'x -y\n' > w.txt
  [ "$($QMX grep -- -y w.txt)" = "x -y" ] || { echo "grep -- -y"; exit 1; }
  [ "$($QMX textfile find -- -y w.txt)" = "3:x -y" ] || { echo "find -- -y"; exit 1; }
  for c in 'textfile count --bogus w.txt' 'words --bogus' 'tags --bogus w.txt' 'htmlwords --bogus w.txt' \
           'featmat show --bogus w.txt' 'asc --bogus w.txt' 'palette show --bogus w.txt' 'textfile count --encoding'; do
    $QMX $c > /dev/null 2>&1 < /dev/null; s=$?
    [ $s -eq 2 ] || { echo "qmx $c: exit $s, not 2"; exit 1; }
  done
  $QMX textfile --help | grep -q -- '--encoding' || { echo "no --encoding in the help"; exit 1; } ]])

# The other readers take the encoding the same way.
qmx_cli_test(readers_take_the_encoding [[
  printf '\357\273\277gr\303\274n blau\n' > $T/bom.txt
  printf 'gr\374n blau\n' > $T/cp.txt
  for f in bom cp; do
    [ "$($QMX grep -o 'gr.n' $T/$f.txt)" = "grün" ] || { echo "grep $f"; exit 1; }
    [ "$($QMX words $T/$f.txt | cut -f1)" = 2 ] || { echo "words $f: $($QMX words $T/$f.txt)"; exit 1; }
    [ "$($QMX htmlwords $T/$f.txt | cut -f1)" = 2 ] || { echo "htmlwords $f"; exit 1; }
  done
  # grep -u is --encoding utf8: the FC byte is then no ü.
  [ "$($QMX grep -u -o 'gr.n' $T/cp.txt)" = "$(printf 'gr\357\277\275n')" ] || { echo "grep -u took cp1252"; exit 1; }
  printf '\357\273\277Titel gr\303\274n\n3\n4\nTRUE FALSE TRUE FALSE\n' > $T/h.asc
  $QMX asc $T/h.asc | grep -qx 'text:     Titel grün' || { echo "asc"; $QMX asc $T/h.asc; exit 1; }
  $QMX asc --stream $T/h.asc | grep -qx 'text:     Titel grün' || { echo "asc --stream"; exit 1; }
  printf '\357\273\277<p a="\303\274">xy</p>' > $T/t.xml
  $QMX tags $T/t.xml p | grep -qx '1: index 0 (p), content 2 characters, attributes a="ü"' || { $QMX tags $T/t.xml p; exit 1; }
  printf '#featdef 1 1\r\n1 fplFeatNum 0\r\n1 fplFeatName N\r\n1 fplFeatKind fkString\r\n1 fplComment \r\n1 fplPresets \r\n1 fplSorted FALSE\r\n#featvals 1 1\r\n1 1 gr\303\274n\r\n#featend\r\n' > $T/u.fmx
  [ "$($QMX featmat csv $T/u.fmx | tail -1)" = "grün" ] || { echo "featmat utf8"; exit 1; }
  [ "$($QMX featmat csv --encoding cp1252 $T/u.fmx | tail -1)" = "grÃ¼n" ] || { echo "featmat cp1252"; exit 1; }
  { printf '\357\273\277'; $QMX palette make Geo1 3; } > $T/p.pal
  $QMX palette show $T/p.pal | grep -q '^3  \$' || { echo "palette with a mark"; exit 1; } ]])

# htmlwords reads through the platform's streams: a read error is an error
# with its reason, not the end of the file.
qmx_cli_test(htmlwords_read_error [[
  $QMX htmlwords /proc/self/mem > $T/out 2> $T/err; s=$?
  [ $s -eq 1 ] && [ ! -s $T/out ] || { echo "exit $s"; cat $T/out; exit 1; }
  grep -q 'Cannot read file "/proc/self/mem". Input/output error' $T/err || { cat $T/err; exit 1; }
  $QMX htmlwords $T/missing.html 2> $T/err; s=$?
  [ $s -eq 1 ] && grep -q 'missing.html.*No such file' $T/err || { echo "missing: exit $s"; cat $T/err; exit 1; } ]])

# tail with a huge -n on a short file asks only for the lines the file has.
if(NOT QMX_SANITIZE)
  qmx_cli_test(textfile_tail_huge_count_bounded [[
    printf 'a\nb\nc\n' > $T/three.txt
    ( ulimit -v 200000; ulimit -t 10; $QMX textfile tail -n 99999999 $T/three.txt ) > $T/out 2>&1 || { cat $T/out; exit 1; }
    [ "$(tr '\n' , < $T/out)" = "a,b,c," ] || { cat $T/out; exit 1; } ]])
endif()
