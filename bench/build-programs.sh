# Sourced by the benchmarks: builds the programs a benchmark needs.
#
#   bench_build NAME BUILD_DIR TARGET...
#
# Configures BUILD_DIR as scripts/build does when it is not yet configured,
# then builds the targets in it; the logs stay in BUILD_DIR. Sets `build` to
# BUILD_DIR's absolute path. NAME prefixes the lines it prints.
bench_build() {
    local name=$1 dir=$2 root
    shift 2
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    if ! command -v cmake > /dev/null; then
        echo "$name: cmake is missing; install what the build needs first: $root/scripts/install-deps" >&2
        exit 1
    fi
    mkdir -p "$dir"
    build=$(cd "$dir" && pwd)
    if [ ! -f "$build/CMakeCache.txt" ]; then
        echo "$name: configuring a build in $build (log: $build/bench-configure.log)"
        cmake -S "$root" -B "$build" -DGAVREL_WERROR=ON > "$build/bench-configure.log" 2>&1 \
            || { cat "$build/bench-configure.log"; exit 1; }
    fi
    echo "$name: building $* in $build (log: $build/bench-build.log)"
    cmake --build "$build" --target "$@" -j "$(nproc)" > "$build/bench-build.log" 2>&1 \
        || { tail -n 40 "$build/bench-build.log"; exit 1; }
}
