# example.sh KOVRA_ENCODE: the sample host encodes, and says what is wrong when it cannot.
. "$(dirname "$0")/common.sh"
encode=$1
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=176x144:rate=25:duration=1 -pix_fmt yuv420p in.y4m

# expect_progress STREAM PASS OUT_OF: the last line of progress in the log names the last picture,
# and the rate of the whole stream over its second.
expect_progress() {
    kbits=$(awk "BEGIN { printf \"%.0f\", $(wc -c <"$1") * 8 / 1000 }")
    expect "The last line of progress" \
        "$(tail -1 log | sed -E 's/[0-9]+\.[0-9] fps/F fps/; s/[0-9]+:[0-9]{2} in all/T in all/')" \
        "Pass $2, picture 25$3, F fps, $kbits kbit/s, T in all"
}

for options in "" "-p vcd -s ntsc --speed 0" "-p svcd --cbr 400" "-p mpeg1 --quantiser 8" \
    "-p mpeg2 --vbr 300 --passes 2"; do
    # shellcheck disable=SC2086
    "$encode" $options in.y4m out 2>log
    expect_pictures out 176,144,25
    case $options in *"--passes 2") last_pass=2 ;; *) last_pass=1 ;; esac
    expect_progress out $last_pass " out of 25"
done
"$encode" - piped <in.y4m 2>log
expect_pictures piped 176,144,25
expect_progress piped 1 ""

# fails MESSAGE ARGUMENTS...
fails() {
    message=$1
    shift
    if "$encode" "$@" 2>log; then expect "kovra_encode $*" success failure; fi
    grep -q "$message" log || expect "kovra_encode $*" "$(cat log)" "$message"
}
head -c 100000 in.y4m >cut.y4m
fails "middle of a picture" cut.y4m out
fails "not a Y4M" piped out
fails "cannot read" missing.y4m out
fails "cannot write" in.y4m /dev/full
fails "V041" --cbr 1 in.y4m out
