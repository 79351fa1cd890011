# exports.sh LIBRARY: the nineteen exports and no more, only system libraries, no shared state.
. "$(dirname "$0")/common.sh"

ordinals="1 Free,2 Defaults,3 Performance,4 New,5 Init,6 Done,7 PutFrame,8 Put,9 GetMaxBitrate,\
10 CheckSettings,11 GetLastErrString,12 PutFrameV,13 CheckFirst,14 CheckNext,17 ChkSettings,\
18 PutFrame_UD,19 Put_UD,20 PutFrameV_UD,21 PutSeqUD"
exports=$(echo "$ordinals" | tr , '\n' | sed 's/ / kovraVideo/')

case $1 in
*.dll)
    expect Exports "$(objdump -p "$1" | sed -n '/Ordinal\/Name Pointer\] Table/,/^$/p' | tr -d '[]' |
        awk 'NR > 1 && NF { print $1 + 1, $NF }' | sort -n)" "$exports"
    expect Imports "$(objdump -p "$1" | awk '/DLL Name/ { print tolower($3) }' | sort | xargs)" \
        "kernel32.dll msvcrt.dll"
    ;;
*)
    expect Exports "$(nm -D --defined-only "$1" | awk '{ print $3 }' | sort)" \
        "$(echo "$exports" | cut -d' ' -f2 | sort)"
    expect "Other libraries" \
        "$(objdump -p "$1" | awk '/NEEDED/ && $2 !~ /^(libc|libm|ld-linux.*)\.so/')" ""
    expect "Writable globals" "$(objdump -tC "$1" | awk '/ O \.(data|bss)\t/ && /kovra/' |
        sed 's/.*:://')" buffer_stagger
    ;;
esac
