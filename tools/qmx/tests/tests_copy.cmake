# Script tests of `qmx copy` and `qmx trash`: what a copy writes into, the
# permission bits of what it writes, sparse files, and what the trash tells.

if(QMX_BUILD_TESTS)
  # A FIFO, a device node or a socket as the destination is never replaced by
  # a file: a FIFO without a reader and a socket are refused at once, a FIFO
  # with a reader and a device are written in place. Only nodes made in the
  # scratch folder are used.
  qmx_cli_test(copy_onto_fifos_devices_and_sockets [[
    printf 'notes\n' > $T/notes.txt
    mkfifo $T/fifo || exit 1
    timeout 20 $QMX copy $T/notes.txt $T/fifo > $T/out 2> $T/err; s=$?
    [ $s -eq 1 ] || { echo "FIFO without reader: exit $s"; cat $T/err; exit 1; }
    grep -q 'no process reads the FIFO' $T/err || { cat $T/err; exit 1; }
    [ -p $T/fifo ] || { echo "the FIFO was replaced by a file"; exit 1; }
    exec 3<> $T/fifo
    timeout 20 $QMX copy $T/notes.txt $T/fifo > /dev/null || { echo "FIFO with reader: failed"; exit 1; }
    [ "$(timeout 20 head -c 6 <&3)" = notes ] || { echo "the reader got something else"; exit 1; }
    exec 3<&-
    [ -p $T/fifo ] || { echo "the FIFO was replaced by a file"; exit 1; }
    if command -v python3 > /dev/null; then
      python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' $T/sock || exit 1
      $QMX copy $T/notes.txt $T/sock 2> $T/err && { echo "copied onto a socket"; exit 1; }
      grep -q 'socket' $T/err || { cat $T/err; exit 1; }
      [ -S $T/sock ] || { echo "the socket was replaced"; exit 1; }
    fi
    if mknod $T/full c 1 7 2> /dev/null && mknod $T/null c 1 3; then
      $QMX copy $T/notes.txt $T/full > /dev/null 2> $T/err; s=$?
      [ $s -eq 1 ] || { echo "onto a full device: exit $s"; exit 1; }
      grep -q 'No space left on device' $T/err || { cat $T/err; exit 1; }
      $QMX copy $T/notes.txt $T/null > /dev/null || { echo "onto a null device: failed"; exit 1; }
      [ -c $T/full ] && [ -c $T/null ] || { echo "a device node was replaced by a file"; exit 1; }
    else
      echo "device nodes cannot be made here: that part skipped"
    fi
    [ -z "$(ls -A $T | grep '^\.~')" ] || { echo "temporary files left"; ls -A $T; exit 1; } ]])

  # A symbolic link as the destination: its final target gets the copy, the
  # link stays a link.
  qmx_cli_test(copy_onto_symbolic_link [[
    printf new > $T/src
    mkdir $T/real && printf old > $T/real/target
    ln -s real/target $T/link && ln -s $T/link $T/link2
    $QMX copy $T/src $T/link2 > /dev/null || exit 1
    [ -L $T/link ] && [ -L $T/link2 ] || { echo "a link was replaced by a file"; exit 1; }
    [ "$(cat $T/real/target)" = new ] || { echo "the target was not written"; exit 1; }
    [ "$(ls -A $T/real)" = target ] || { echo "left in the target's folder:"; ls -A $T/real; exit 1; } ]])

  # The copy of a private file is private from its first byte on: a copy
  # killed on the way (here by the file-size limit) leaves nothing that others
  # may read. The finished copy has the source's bits.
  qmx_cli_test(copy_of_private_file_stays_private [[
    umask 022
    head -c 3000000 /dev/urandom > $T/secret && chmod 600 $T/secret
    ( ulimit -c 0; ulimit -f 1024; exec $QMX copy $T/secret $T/copy ) > /dev/null 2>&1
    left=$(ls -A $T | grep -v '^secret$')
    [ -n "$left" ] || { echo "the copy was not stopped on the way"; exit 1; }
    for f in $left; do
      m=$(stat -c %a "$T/$f")
      [ "$m" = 600 ] || { echo "$f: mode $m while the source is 600"; exit 1; }
    done
    rm -f $T/.~* $T/copy
    $QMX copy $T/secret $T/copy > /dev/null || exit 1
    [ "$(stat -c %a $T/copy)" = 600 ] || { echo "copy: mode $(stat -c %a $T/copy)"; exit 1; }
    cmp $T/secret $T/copy ]])

  # A sparse file of more than 2 GiB: the holes stay holes, and the byte count
  # is exact.
  qmx_cli_test(copy_sparse_file_over_2_gib [[
    size=2726297600
    truncate -s $size $T/sparse || exit 1
    printf head | dd of=$T/sparse conv=notrunc status=none
    printf tail | dd of=$T/sparse bs=1 seek=$((size - 4)) conv=notrunc status=none
    [ "$(stat -c %b $T/sparse)" -lt 2048 ] || { echo "no holes on this file system: skipped"; exit 0; }
    $QMX copy $T/sparse $T/copy > $T/out || exit 1
    [ "$(cat $T/out)" = "copied $size bytes" ] || { cat $T/out; exit 1; }
    [ "$(stat -c %s $T/copy)" = $size ] || { echo "size $(stat -c %s $T/copy)"; exit 1; }
    [ "$(stat -c %b $T/copy)" -lt 2048 ] || { echo "the holes were filled: $(stat -c %b $T/copy) blocks"; exit 1; }
    [ "$(head -c 4 $T/copy)" = head ] && [ "$(tail -c 4 $T/copy)" = tail ] || { echo "wrong bytes"; exit 1; } ]])

  # A source that cannot be read is an I/O error with the system's reason
  # (as an unprivileged user: the superuser reads everything).
  qmx_cli_test(copy_unreadable_source [[
    chmod 755 $T && mkdir -m 777 $T/out
    printf secret > $T/secret && chmod 000 $T/secret
    run=
    if [ "$(id -u)" = 0 ]; then
      run="setpriv --reuid=65534 --regid=65534 --clear-groups"
      $run true 2> /dev/null || { echo "cannot drop privileges here: skipped"; exit 0; }
    fi
    $run $QMX copy $T/secret $T/out/copy > /dev/null 2> $T/err; s=$?
    [ $s -eq 1 ] || { echo "exit $s"; exit 1; }
    grep -q "Cannot open \"$T/secret\": Permission denied" $T/err || { cat $T/err; exit 1; }
    [ -z "$(ls -A $T/out)" ] || { echo "something was created"; ls -A $T/out; exit 1; } ]])

  # The trash of a user whose ~/.local/share does not exist yet is made, with
  # its parents, each 0700; the output says where each file went.
  qmx_cli_test(trash_makes_the_home_trash [[
    mkdir $T/home $T/d && printf a > $T/d/a.txt
    env -u XDG_DATA_HOME HOME=$T/home $QMX trash "$T/d/*.txt" > $T/out 2> $T/err || { cat $T/out $T/err; exit 1; }
    grep -qx "moved $T/d/a.txt to $T/home/.local/share/Trash" $T/out || { cat $T/out; exit 1; }
    grep -qx "moved 1 file" $T/out || { cat $T/out; exit 1; }
    [ -f $T/home/.local/share/Trash/files/a.txt ] && [ -f $T/home/.local/share/Trash/info/a.txt.trashinfo ] || exit 1
    for d in .local .local/share .local/share/Trash; do
      [ "$(stat -c %a $T/home/$d)" = 700 ] || { echo "$d: mode $(stat -c %a $T/home/$d)"; exit 1; }
    done ]])

  # One of three files cannot be moved (its name leaves no room for its
  # record in the trash): it is named with the reason, stays, and the exit
  # status is 1.
  qmx_cli_test(trash_names_the_files_not_moved [[
    mkdir -p $T/home/.local/share $T/d && printf a > $T/d/a.txt && printf b > $T/d/b.txt
    long=$(printf '%0247d' 0).txt
    printf c > "$T/d/$long"
    env -u XDG_DATA_HOME HOME=$T/home $QMX trash "$T/d/*.txt" > $T/out 2> $T/err; s=$?
    [ $s -eq 1 ] || { echo "exit $s"; cat $T/out $T/err; exit 1; }
    grep -qx "moved 2 files" $T/out || { cat $T/out; exit 1; }
    grep -q "not moved: $T/d/$long: .*File name too long" $T/err || { cat $T/err; exit 1; }
    [ "$(wc -l < $T/err)" = 1 ] || { cat $T/err; exit 1; }
    [ -f "$T/d/$long" ] && [ ! -e $T/d/a.txt ] && [ ! -e $T/d/b.txt ] || { ls -A $T/d; exit 1; } ]])

  # A file on another file system goes to that file system's own trash, and
  # the output says so (a tmpfs mounted in a private mount namespace, where
  # the machine allows one).
  qmx_cli_test(trash_on_another_file_system [[
    mkdir -p $T/home/.local/share $T/mnt
    unshare -m true 2> /dev/null || { echo "no private mount namespace here: skipped"; exit 0; }
    unshare -m sh -c '
      mount -t tmpfs qmx-trash-test "$1/mnt" 2> /dev/null || exit 77
      printf x > "$1/mnt/x.txt"
      env -u XDG_DATA_HOME HOME="$1/home" "$2" trash "$1/mnt/*.txt" > "$1/out" 2>&1 || { cat "$1/out"; exit 1; }
      own="$1/mnt/.Trash-$(id -u)"
      grep -qx "moved $1/mnt/x.txt to $own" "$1/out" || { cat "$1/out"; exit 1; }
      [ -f "$own/files/x.txt" ] && [ ! -e "$1/home/.local/share/Trash/files/x.txt" ]
    ' sh $T $QMX; s=$?
    [ $s -ne 77 ] || { echo "cannot mount a file system here: skipped"; exit 0; }
    exit $s ]])
endif()
