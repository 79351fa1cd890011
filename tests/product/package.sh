# package.sh BUILD_FOLDER README: the README's C host, against the installed CMake package and
# against the pkg-config file.
. "$(dirname "$0")/common.sh"
cmake --install "$1" --prefix "$work/prefix" >log
# shellcheck disable=SC2016
sed -n '/^```c$/,/^```$/p' "$2" | sed '1d;$d' >host.c

cat >CMakeLists.txt <<'END'
cmake_minimum_required(VERSION 3.25)
project(host C)
find_package(kovrenc 1 REQUIRED)
add_executable(host host.c)
target_link_libraries(host PRIVATE kovrenc::kovrenc)
END
cmake -G Ninja -B build -DCMAKE_PREFIX_PATH="$work/prefix" >log
cmake --build build >log
build/host >first.m2v
expect_pictures first.m2v 720,576,50

export PKG_CONFIG_PATH="$(dirname "$(find "$work/prefix" -name kovrenc.pc)")"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -pedantic host.c $(pkg-config --cflags --libs kovrenc) -o host
LD_LIBRARY_PATH=$(pkg-config --variable=libdir kovrenc) ./host | cmp - first.m2v
