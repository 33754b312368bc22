#!/bin/sh
# Fails when one of the programs given loads Qt Widgets or Qt Gui: the tests of code without
# windows stay on QtCore (tests/CMakeLists.txt names them).
[ $# -gt 0 ] || { echo "no programs given"; exit 1; }
status=0
for program in "$@"; do
    if ! libraries=$(ldd "$program"); then
        echo "$program: ldd cannot read it"
        status=1
    elif gui=$(echo "$libraries" | grep -oE 'libQt6(Widgets|Gui)[^ ]*'); then
        echo "$program loads" $(echo "$gui" | sort -u)
        status=1
    else
        echo "$program: QtCore only"
    fi
done
exit $status
