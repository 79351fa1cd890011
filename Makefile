# The front door to the CMake presets. Each target first installs the packages that it lacks.
#
#   make build      build/release/libkovrenc.so
#   make demo       encode a generated clip, or IN=clip.y4m, to build/demo.m2v
#   make test       the native test suite
#   make test-all   sanitizers, 32-bit Linux, both Windows DLLs, Clang, format and lint
#   make bench      kernels, conversions and whole encodes of each bench clip, or IN=clip.y4m
#                   (ALL=1 for more rows)
#   make fuzz       fuzz the exports for FUZZ_SECONDS
#   make install    into PREFIX

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 1800
IN ?= build/clip.y4m
# The bench's clips: a calm one and a busy one.
BENCH_CLIPS := $(if $(filter file,$(origin IN)),build/clip.y4m build/busy.y4m,$(IN))

BUILD_PACKAGES := g++ cmake ninja-build
PROGRAM_PACKAGES := $(BUILD_PACKAGES) libcli11-dev libbenchmark-dev ffmpeg mpeg2dec
TEST_PACKAGES := $(PROGRAM_PACKAGES) googletest pkg-config
CLANG_PACKAGES := $(TEST_PACKAGES) clang libclang-rt-dev llvm clang-format clang-tidy
CROSS_PACKAGES := g++-multilib qemu-user g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 wine

SOURCES = $(shell find include src tests examples bench fuzz -name '*.h' -o -name '*.cpp' -o -name '*.c')

need = @tools/need-packages $(1)
# $(call build,preset,options,targets)
build = cmake --preset $(1) $(2) --log-level=WARNING >/dev/null && \
        cmake --build build/$(1) -j $(JOBS) $(if $(3),--target $(3))
check = $(call build,$(1),-DKOVRA_TESTS=ON $(2)) && \
        ctest --test-dir build/$(1) -j $(JOBS) --output-on-failure --no-tests=error $(3)

.NOTPARALLEL:
.DELETE_ON_ERROR:
.PHONY: build demo test test-all bench fuzz format lint install clean

build:
	$(call need,$(BUILD_PACKAGES))
	$(call build,release,,kovrenc)

build/clip.y4m:
	$(call need,ffmpeg)
	@mkdir -p build
	ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=720x576:rate=25:duration=10 -pix_fmt yuv420p $@

# A fast pan and zoom over a large detailed still, with grain that changes in every frame.
BUSY_STILL := mandelbrot=size=2880x2304:rate=25:start_scale=0.004:end_scale=0.004:maxiter=300
BUSY_STILL := $(BUSY_STILL):start_x=-0.7453:start_y=0.1127:outer=normalized_iteration_count
BUSY_MOTION := zoompan=z='2.2+0.8*sin(on/31)':d=1:s=720x576:fps=25
BUSY_MOTION := $(BUSY_MOTION):x='(iw-iw/zoom)*(0.5+0.5*sin(on/17))'
BUSY_MOTION := $(BUSY_MOTION):y='(ih-ih/zoom)*(0.5+0.5*cos(on/23))'
BUSY_MOTION := $(BUSY_MOTION),noise=alls=5:allf=t,format=yuv420p

build/busy.y4m:
	$(call need,ffmpeg)
	@mkdir -p build
	ffmpeg -nostdin -v error -y -f lavfi -i "$(BUSY_STILL)" -frames:v 1 build/busy.png
	ffmpeg -nostdin -v error -y -loop 1 -i build/busy.png -vf "$(BUSY_MOTION)" -frames:v 250 \
	    -f yuv4mpegpipe $@
	@rm build/busy.png

demo: $(IN)
	$(call need,$(PROGRAM_PACKAGES))
	$(call build,release,-DKOVRA_PROGRAMS=ON,kovra_encode)
	build/release/kovra_encode --preset dvd "$(IN)" build/demo.m2v
	@echo "Wrote build/demo.m2v; watch it with: ffplay build/demo.m2v"

test:
	$(call need,$(TEST_PACKAGES))
	$(call check,release,-DKOVRA_PROGRAMS=ON)

test-all: lint
	$(call need,$(CLANG_PACKAGES) $(CROSS_PACKAGES))
	$(call check,asan)
	$(call check,tsan)
	$(call check,clang)
	$(call check,linux32)
	$(call check,win32)
	$(call check,win64)

lint:
	$(call need,$(CLANG_PACKAGES))
	clang-format --dry-run --Werror $(SOURCES)
	tools/check-layers
	cmake --preset clang --log-level=WARNING >/dev/null
	find src -name '*.cpp' -not -path '*/win32/*' | xargs -P $(JOBS) -n 4 clang-tidy --quiet -p build/clang

format:
	$(call need,clang-format)
	clang-format -i $(SOURCES)

bench: $(BENCH_CLIPS)
	$(call need,$(PROGRAM_PACKAGES))
	$(call build,release,-DKOVRA_PROGRAMS=ON,kernels_bench conversions_bench encode_bench)
	@build/release/bench/kernels_bench
	@build/release/bench/conversions_bench
	@build/release/bench/encode_bench $(foreach clip,$(BENCH_CLIPS),"$(clip)") $(if $(ALL),--all)

fuzz:
	$(call need,$(CLANG_PACKAGES))
	$(call build,asan,-DKOVRA_TESTS=ON,encoder_fuzzer)
	@mkdir -p build/fuzz/corpus
	cd build/fuzz && ../asan/fuzz/encoder_fuzzer -fork=$(JOBS) -ignore_timeouts=0 -ignore_ooms=0 \
	    -max_total_time=$(FUZZ_SECONDS) -timeout=30 -max_len=800 -len_control=0 corpus ../../fuzz/corpus

install: build
	cmake --install build/release --prefix "$(PREFIX)"

clean:
	rm -rf build
