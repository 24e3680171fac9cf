#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, builds the consumer project in tests/consumer
# against it with find_package(vintrel), and checks that the consumer, and the README's library
# snippet built the same way, learn the same ruleset from examples/weather as the installed
# vintrel program.
# usage: install_consumer.sh SOURCE_DIR BUILD_DIR [EXTRA_CXX_FLAGS]
set -eu
src=$1 build=$2 flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/vintrel bin/hyp-predict lib/libvintrel.a include/vintrel/model.h \
         lib/cmake/vintrel/vintrelConfig.cmake; do
  [ -e "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
cmake -S "$src/tests/consumer" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/build" >/dev/null
cp "$src"/examples/weather.names "$src"/examples/weather.data "$work/"
"$work/build/learn_weather" "$work/weather" >"$work/consumer.hyp" 2>/dev/null
"$work/prefix/bin/vintrel" -v0 "$work/weather"
cmp "$work/consumer.hyp" "$work/weather.hyp" || { echo "the consumer learned another ruleset"; exit 1; }
# The README's snippet (its CMake lines and learn.cpp) builds as given and learns the same.
readme=$work/readme
mkdir -p "$readme"
{ echo "cmake_minimum_required(VERSION 3.25)"; echo "project(readme_snippet CXX)"
  echo "set(CMAKE_CXX_STANDARD 20)"
  sed -n '/^    find_package(vintrel/,/^    target_link_libraries(learn /s/^    //p' "$src/README.md"
} >"$readme/CMakeLists.txt"
sed -n '/^    \/\/ learn.cpp/,/^    }$/s/^    //p' "$src/README.md" >"$readme/learn.cpp"
grep -q "int main" "$readme/learn.cpp" || { echo "no learn.cpp snippet in the README"; exit 1; }
cmake -S "$readme" -B "$readme/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$readme/build" >/dev/null
(cd "$work" && "$readme/build/learn" >"$work/readme.hyp" 2>/dev/null)
cmp "$work/readme.hyp" "$work/weather.hyp" || { echo "the README's snippet learned another ruleset"; exit 1; }
echo "consumer built against $work/prefix and learned the ruleset of vintrel, as does the README's snippet"
