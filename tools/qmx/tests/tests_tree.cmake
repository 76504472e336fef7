# Tree copies, the progress line and find, end to end (included from
# CMakeLists.txt after qmx_cli_test is defined). Tests that cannot set up
# their case on this machine exit 77, which ctest counts as skipped.
if(QMX_BUILD_TESTS)
  # A destination inside the source, reached through a link into one of its
  # subfolders, is refused; a link to the tree's parent is copied as a link
  # and nothing it leads to is copied.
  qmx_cli_test(copytree_links_stay_links [[
    mkdir -p $T/src/sub && printf a > $T/src/a.txt && printf b > $T/src/sub/b.txt || exit 1
    printf 'beside the tree' > $T/beside.txt
    ln -s src/sub $T/alias && ln -s .. $T/src/up && ln -s /nowhere/at/all $T/src/dangling || exit 1
    $QMX copytree $T/src $T/alias/copy > $T/out 2> $T/err; r=$?
    [ $r -eq 1 ] || { echo "into itself: exit $r"; cat $T/out $T/err; exit 1; }
    grep -q 'destination is the source or lies inside it' $T/err || { cat $T/err; exit 1; }
    [ ! -e $T/src/sub/copy ] || { echo "copied into the source"; exit 1; }
    $QMX copytree $T/src $T/dst > $T/out 2> $T/err || { cat $T/out $T/err; exit 1; }
    grep -q '^copied 2 files, 2 bytes, 2 links and special files$' $T/out || { cat $T/out; exit 1; }
    [ -L $T/dst/up ] && [ "$(readlink $T/dst/up)" = .. ] || { echo "up is not the link"; exit 1; }
    [ -L $T/dst/dangling ] && [ "$(readlink $T/dst/dangling)" = /nowhere/at/all ] || { echo "dangling lost"; exit 1; }
    n=$(find $T/dst -type f | wc -l); [ "$n" -eq 2 ] || { echo "$n files in the copy"; find $T/dst; exit 1; } ]])

  # Names that differ only in letter case stay apart when a tree is copied
  # again into its copy.
  qmx_cli_test(copytree_case_twins_twice [[
    mkdir -p $T/src && printf upper1 > $T/src/README && printf lower1 > $T/src/readme || exit 1
    $QMX copytree $T/src $T/dst > /dev/null || exit 1
    printf upper2 > $T/src/README && printf lower2 > $T/src/readme
    $QMX copytree $T/src $T/dst > /dev/null || exit 1
    [ "$(cat $T/dst/README)" = upper2 ] && [ "$(cat $T/dst/readme)" = lower2 ] ||
      { echo "README=$(cat $T/dst/README) readme=$(cat $T/dst/readme)"; exit 1; }
    [ $(ls $T/dst | wc -l) -eq 2 ] || { ls -la $T/dst; exit 1; } ]])

  # Unreadable files and folders, as an unprivileged user: each is named on
  # standard error, the rest is copied, the exit status is 1.
  qmx_cli_test(copytree_names_unreadable_entries [[
    if [ "$(id -u)" -eq 0 ]; then
      command -v setpriv > /dev/null || exit 77
      as="setpriv --reuid=65534 --regid=65534 --clear-groups"; chown 65534 $T || exit 77
    else
      as=""
    fi
    $as sh -c 'mkdir -p $0/src/closed && printf ok > $0/src/ok.txt && printf x > $0/src/locked.txt &&
               printf y > $0/src/closed/inner.txt && mkfifo $0/src/pipe &&
               chmod 000 $0/src/locked.txt $0/src/closed' $T || exit 1
    $as $QMX copytree $T/src $T/dst > $T/out 2> $T/err; r=$?
    cat $T/out $T/err
    [ $r -eq 1 ] || { echo "exit $r"; exit 1; }
    grep -q "^qmx copytree: not copied: $T/src/locked.txt: .*Permission denied" $T/err || exit 1
    grep -q "^qmx copytree: not copied: $T/src/closed/: cannot read the folder: Permission denied$" $T/err || exit 1
    grep -q '^qmx copytree: 2 entries could not be copied$' $T/err || exit 1
    grep -q '^copied 1 files, 2 bytes, 1 links and special files$' $T/out || exit 1
    [ -p $T/dst/pipe ] && [ "$(cat $T/dst/ok.txt)" = ok ] ]])
  set_tests_properties(qmx_copytree_names_unreadable_entries PROPERTIES SKIP_RETURN_CODE 77)

  # A full file system: the files that did not fit are named, exit 1.
  qmx_cli_test(copytree_full_file_system [[
    mkdir -p $T/src $T/small || exit 1
    mount -t tmpfs -o size=2m tmpfs $T/small 2> /dev/null || exit 77
    for i in 1 2 3 4 5 6; do head -c 700000 /dev/urandom > $T/src/f$i; done
    $QMX copytree $T/src $T/small/dst > $T/out 2> $T/err; r=$?
    umount $T/small
    cat $T/out $T/err
    [ $r -eq 1 ] || { echo "exit $r"; exit 1; }
    n=$(grep -c "^qmx copytree: not copied: $T/src/f[1-6]: cannot write the copy" $T/err)
    [ "$n" -ge 3 ] || { echo "$n files named"; exit 1; }
    grep -q "^copied $((6 - n)) files" $T/out ]])
  set_tests_properties(qmx_copytree_full_file_system PROPERTIES SKIP_RETURN_CODE 77)

  # 10,000 files in one folder with the progress line on a terminal: the
  # count before the copy is shown and takes linear time, and the file
  # counter never passes the total.
  qmx_cli_test(copytree_progress_on_a_terminal [[
    command -v script > /dev/null || exit 77
    mkdir -p $T/src && (cd $T/src && seq -w 1 10000 | sed 's/$/.txt/' | xargs touch) || exit 1
    start=$(date +%s)
    timeout 60 script -qec "$QMX copytree $T/src $T/dst" /dev/null > $T/tty < /dev/null; r=$?
    took=$(( $(date +%s) - start ))
    [ $r -eq 0 ] || { echo "exit $r after $took s"; tail -c 2000 $T/tty; exit 1; }
    [ $took -le 20 ] || { echo "took $took s"; exit 1; }
    grep -q 'counting files: ' $T/tty || { echo "no counting shown"; exit 1; }
    grep -q '10000/10000 files' $T/tty || { echo "no final count"; tail -c 500 $T/tty; exit 1; }
    tr '\r' '\n' < $T/tty | sed -n 's/.* \([0-9]*\)\/\([0-9]*\) files.*/\1 \2/p' |
      awk '$1 > $2 { bad = 1; print "counter " $1 " passes total " $2 } END { exit bad }' || exit 1
    [ $(ls $T/dst | wc -l) -eq 10000 ] ]])

  # find prints paths that exist, in their real case, for other programs.
  qmx_cli_test(find_output_feeds_xargs [[
    mkdir -p "$T/Src/Dir00" "$T/Src/dir01/Deep Er" || exit 1
    touch "$T/Src/Dir00/f001.txt" "$T/Src/dir01/Deep Er/F002.TXT" "$T/Src/top.Txt" "$T/Src/skip.dat"
    $QMX find --recurse "$T/src/*.txt" > $T/list || exit 1
    [ $(wc -l < $T/list) -eq 3 ] || { cat $T/list; exit 1; }
    grep -qx "$T/Src/Dir00/f001.txt" $T/list || { cat $T/list; exit 1; }
    tr '\n' '\0' < $T/list | xargs -0 ls > /dev/null || exit 1
    $QMX find -0 -r "$T/SRC/*.TXT" | xargs -0 ls -d > $T/ls || exit 1
    grep -qx "$T/Src/dir01/Deep Er/F002.TXT" $T/ls || { cat $T/ls; exit 1; }
    $QMX find --drive-form -r "$T/src/*.txt" > $T/drive || exit 1
    upper=$(printf %s "$T/SRC/DIR01/DEEP ER/" | tr a-z A-Z)
    grep -qxF "${upper}F002.TXT" $T/drive || { cat $T/drive; exit 1; }
    $QMX find "$T/src/*.txt" extra > /dev/null 2>&1; [ $? -eq 2 ] ]])
endif()
