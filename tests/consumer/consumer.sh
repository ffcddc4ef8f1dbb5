#!/usr/bin/env bash
# The installed kit as its users meet it, in three steps that share a work folder:
#   consumer.sh install      BUILD WORK LIBDIR   installs BUILD into WORK/prefix, checks
#                                                 the layout and makes a test movie
#   consumer.sh find_package BUILD WORK LIBDIR   builds the project beside this script
#                                                 with CMake's find_package and runs it
#   consumer.sh pkg_config   BUILD WORK LIBDIR   builds the same program with pkg-config
#                                                 and runs it
#   consumer.sh lean         BUILD WORK          checks that the built player and
#                                                 libraries, and a player vexpack makes,
#                                                 carry no debug sections
# CMAKE and CC in the environment name the tools to use; SPLIT_DEBUG=0 says the build
# keeps its debug information in place.
set -euo pipefail

step=$1 build=$2 work=$3 libdir=${4:-lib}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$work/prefix
cmake=${CMAKE:-cmake}
cc=${CC:-cc}

fail() { echo "consumer: $*" >&2; exit 1; }

# The shared library files in a folder (not their links, not their .debug files).
library_files() {
  local file
  for file in "$1"/lib*.so.*; do
    [[ -L $file || $file == *.debug ]] || echo "$file"
  done
}

# Fails when one of the files has a debug section.
check_lean() {
  local file sections
  for file in "$@"; do
    sections=$(readelf -S "$file") || fail "readelf cannot read $file"
    [[ $sections != *.debug_* ]] || fail "$file carries debug information"
  done
}

# The program's first frame must be the pattern's first frame: a raw frame file has a
# 20-byte header, then the palette record (tag and 768 bytes) and the pixel record's tag.
check_frame() {
  local program=$1 pixels=$work/$2.pixels
  "$program" "$work/movie.vxr" "$pixels" || fail "$program failed"
  cmp "$work/expected.pixels" "$pixels" || fail "$program decoded other pixels than the pattern's"
}

case $step in
  install)
    rm -rf "$work"
    mkdir -p "$work"
    "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || fail "install failed"
    [[ -f $prefix/include/orv/vexor.h && -f $prefix/include/orv/orvdefs.h ]] ||
      fail "headers are not under include/orv"
    for header in "$prefix"/include/orv/*.h; do
      echo "#include <orv/$(basename "$header")>" |
        "$cc" -std=c99 -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include" -x c - ||
        fail "<orv/$(basename "$header")> does not compile where it is installed"
    done
    for library in orvutil zelmmake; do
      so=$prefix/$libdir/lib$library.so
      [[ -L $so ]] || fail "no development link $so"
      soname=$(readelf -d "$so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
      [[ $soname == lib$library.so.4 ]] || fail "lib$library has soname '$soname'"
      [[ -f $prefix/$libdir/pkgconfig/$library.pc ]] || fail "no $library.pc"
    done
    mapfile -t libraries < <(library_files "$prefix/$libdir")
    [[ ${SPLIT_DEBUG:-1} == 0 ]] || check_lean "$prefix"/bin/* "${libraries[@]}"
    for program in "$prefix"/bin/*; do
      [[ -s $prefix/share/man/man1/$(basename "$program").1 ]] || fail "no manual page for $program"
    done
    "$prefix/bin/orvpattern" --width 64 --height 48 --frames 3 "$work/pattern.rawb" >/dev/null
    "$prefix/bin/vexconv" "$work/pattern.rawb" "$work/movie.vxr" >/dev/null
    # The first frame's pixels (see check_frame). tail reads all that head writes, so
    # no early close of the pipe fails the step under pipefail.
    head -c $((796 + 64 * 48)) "$work/pattern.rawb" | tail -c $((64 * 48)) >"$work/expected.pixels"
    ;;
  find_package)
    rm -rf "$work/find_package"
    "$cmake" -S "$here/project" -B "$work/find_package" -DCMAKE_C_COMPILER="$cc" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >"$work/find_package.log" ||
      fail "configuring with find_package failed (see $work/find_package.log)"
    "$cmake" --build "$work/find_package" >>"$work/find_package.log" ||
      fail "building with find_package failed (see $work/find_package.log)"
    check_frame "$work/find_package/decode_one_frame" find_package
    ;;
  pkg_config)
    export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
    flags=$(pkg-config --cflags --libs orvutil zelmmake) || fail "pkg-config does not know the libraries"
    # shellcheck disable=SC2086 # the flags are words
    "$cc" -std=c99 -Wall -Wextra -Werror -o "$work/pkg_config_decode" "$here/project/decode_one_frame.c" \
      $flags -Wl,-rpath,"$prefix/$libdir" || fail "building with pkg-config failed"
    check_frame "$work/pkg_config_decode" pkg_config
    ;;
  lean)
    rm -rf "$work/lean"
    mkdir -p "$work/lean"
    mapfile -t libraries < <(library_files "$build/lib")
    check_lean "$build/bin/VexPly" "${libraries[@]}"
    "$build/bin/orvpattern" --width 32 --height 16 --frames 2 "$work/lean/pattern.rawb" >/dev/null
    "$build/bin/vexconv" "$work/lean/pattern.rawb" "$work/lean/movie.vxr" >/dev/null
    "$build/bin/vexpack" "$work/lean/movie.vxr" "$work/lean/packed" || fail "vexpack failed"
    check_lean "$work/lean/packed"
    ;;
  *) fail "unknown step $step" ;;
esac
