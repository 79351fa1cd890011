# loading.sh LAUNCHER HOST LIBRARY DIALOG: a C host loads the library and encodes, 64 pixels wide
# unless the dialog double makes that 48.
. "$(dirname "$0")/common.sh"
launcher=$1 host=$2 library=own/$(basename "$3") dialog=$4
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir own
cp "$3" own

# try SWITCH DIALOG_ANSWER OUTCOME
try() {
    expect "Switch $1, dialog $2" \
        "$(PANEL_ANSWER=$2 "$launcher" "$host" "$work/$library" "$1" stream 2>log | tr -d '\r')" "$3"
}

# A dialog on the search path, and not beside the library, is absent.
cp "$dialog" .
export LD_LIBRARY_PATH="$work"
try 1 accept "encoded 64"
expect_pictures stream 64,48,20

cp "$dialog" own
try 0 accept "encoded 64"
try 1 refuse "encoded 64"
try 1 spoil "refused"
try 1 accept "encoded 48"
expect_pictures stream 48,48,20

case $launcher in *wine*) "$(dirname "$launcher")/wineserver" -k || true ;; esac
