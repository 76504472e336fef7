# Script tests of the text-file readers behind `qmx textfile`: pipes, huge
# counts of lines asked for, endless lines, and the last lines of a large
# file against tail's.

if(QMX_BUILD_TESTS)
  # Counting and the last lines read standard input (a pipe) in one pass.
  qmx_cli_test(textfile_count_and_tail_read_a_pipe [[
    seq 1 100000 > $T/n.txt
    n=$(cat $T/n.txt | $QMX textfile count /dev/stdin) || exit 1
    [ "$n" = 100000 ] || { echo "count: $n"; exit 1; }
    cat $T/n.txt | $QMX textfile tail -n 3 /dev/stdin > $T/out || exit 1
    printf '99998\n99999\n100000\n' | cmp - $T/out ]])

  # The last lines come from the end of the file as tail gives them (CR LF
  # and LF line ends mixed; qmx prints each line with an LF).
  qmx_cli_test(textfile_tail_agrees_with_tail [[
    seq 1 300000 | sed 's/7$/&\r/' > $T/big.txt
    for n in 1 10 1000 70000; do
      $QMX textfile tail -n $n $T/big.txt > $T/qmx.out || exit 1
      tail -n $n $T/big.txt | sed 's/\r$//' > $T/tail.out
      cmp $T/qmx.out $T/tail.out || { echo "tail -n $n differs"; exit 1; }
    done ]])
endif()

# A huge N costs no more than the file's lines, and an endless line stops
# at the line-length limit with a sentence, not at exhausted memory. The
# sanitizers reserve terabytes of address space, so these run in plain
# builds only.
if(QMX_BUILD_TESTS AND NOT QMX_SANITIZE)
  qmx_cli_test(textfile_tail_of_a_huge_count_is_cheap [[
    printf 'one\r\ntwo\r\nthree\r\n' > $T/three.txt
    ( ulimit -v 300000; $QMX textfile tail -n 99999999 $T/three.txt > $T/out 2> $T/err ) || { cat $T/err; exit 1; }
    printf 'one\ntwo\nthree\n' | cmp - $T/out ]])

  qmx_cli_test(textfile_endless_line_is_too_long [[
    ( ulimit -v 1500000; $QMX textfile find x /dev/zero > $T/out 2> $T/err ); s=$?
    [ $s -ne 0 ] || { echo "exit 0"; exit 1; }
    grep -q 'Line too long (more than 268435456 bytes) in "/dev/zero"' $T/err || { cat $T/err; exit 1; } ]])
endif()
