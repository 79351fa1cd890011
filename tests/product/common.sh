# Shared by the scripts here: each works in a folder of its own, which is removed at the end.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# expect WHAT ACTUAL EXPECTED
expect() {
    [ "$2" = "$3" ] && return
    printf '%s:\n%s\nbut expected:\n%s\n' "$1" "$2" "$3" >&2
    exit 1
}

# expect_pictures STREAM WIDTH,HEIGHT,COUNT
expect_pictures() {
    expect "The decoder's complaints" \
        "$(ffmpeg -nostdin -v error -err_detect explode -f mpegvideo -i "$1" -f null - 2>&1)" ""
    expect "Size and pictures" "$(ffprobe -v error -count_frames -f mpegvideo -of csv=p=0 \
        -show_entries stream=width,height,nb_read_frames "$1" | head -1 | cut -d, -f1-3)" "$2"
}
