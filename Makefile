# Pellmora: make run | make test | make bench
BUILD ?= build
GENERATOR := Ninja

# Every Debian package the project needs to build, run and test
# (adwaita-icon-theme: the icons, PNG files that need no SVG support in Qt;
# xdg-utils: xdg-open, through which files are opened with the desktop's programs;
# postgresql: the server catalogue's tests start a server of their own from its programs;
# fonts-noto-mono: a common default monospace that Qt does not call fixed pitch, which the
# report window must still line up; fonts-dejavu-core: the fonts its test sets up as that default;
# libblkid-dev: volume UUIDs and labels where udev gives none; dosfstools: the vfat test image).
DEPS := cmake ninja-build g++ make pkg-config \
        qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev \
        libsqlcipher-dev libpq-dev postgresql zlib1g-dev libzstd-dev libicu-dev libcurl4-gnutls-dev libmediainfo-dev \
        libblkid-dev dosfstools \
        libgtest-dev libgmock-dev \
        libqt6opengl6-dev libmpv-dev xvfb xauth dbus-daemon \
        python3 python3-pyftpdlib python3-openssl openssl clang-format ccache git \
        adwaita-icon-theme xdg-utils fonts-noto-mono fonts-dejavu-core
# What the benchmarks need beyond that: clips of several containers are made with ffmpeg;
# the quit timing sends keys to the real program on a virtual display with xdotool;
# the FTP timing compares our transfers with curl's.
BENCH_DEPS := ffmpeg xdotool curl mediainfo

# What "make fuzz" needs on top: clang with libFuzzer and the sanitizer runtime.
FUZZ_DEPS := clang libclang-rt-14-dev
FUZZ_BUILD ?= build-fuzz
FUZZERS := FuzzIniFile FuzzConnectionString FuzzInfoValue FuzzRecordQuery FuzzDirList \
    FuzzTagList FuzzPlacement FuzzWorkspaceFile

# What "make tidy" needs on top: clang-tidy (with its run-clang-tidy driver).
TIDY_DEPS := clang-tidy
TIDY_JOBS ?= 2
TIDY_LOG ?= $(BUILD)/tidy.log

# "make asan" runs the whole suite under AddressSanitizer and UBSan in a build folder of its own.
# Leaks inside system libraries are listed in tests/asan/lsan.supp; ours never are.
ASAN_BUILD ?= build-asan
ASAN_ENV := ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/asan/lsan.supp:print_suppressions=0

LAUNCHER := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

PREFIX ?= /usr/local

.PHONY: deps bench-deps configure build run test bench install clean fuzz fuzz-deps

deps:
	@$(MAKE) --no-print-directory install-packages PACKAGES="$(DEPS)"

bench-deps:
	@$(MAKE) --no-print-directory install-packages PACKAGES="$(BENCH_DEPS)"

fuzz-deps:
	@$(MAKE) --no-print-directory install-packages PACKAGES="$(DEPS) $(FUZZ_DEPS)"

.PHONY: tidy tidy-deps asan
tidy-deps:
	@$(MAKE) --no-print-directory install-packages PACKAGES="$(DEPS) $(TIDY_DEPS)"

.PHONY: install-packages
install-packages:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -eq 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update && \
	  $$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

run: build
	$(BUILD)/pellmora

# The server's tests fail instead of skipping when no server can be started.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen PELLMORA_REQUIRE_PG=1 ctest --output-on-failure

bench: build bench-deps
	cd $(BUILD) && ./pellmora_bench --json bench-results.json
	cd $(BUILD) && sh ../tests/support/run_under_xvfb.sh ./pellmora_preview_bench

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# libFuzzer targets in a build folder of their own; never part of "make test".
# Run one with e.g. $(FUZZ_BUILD)/FuzzIniFile -max_total_time=60
fuzz: fuzz-deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DPELLMORA_FUZZ=ON $(LAUNCHER)
	cmake --build $(FUZZ_BUILD) --target $(FUZZERS)

# clang-tidy over src/ with the checks of .clang-tidy and the build's compile commands; never
# part of "make test". Prints each finding once and a count by check; fails when there is any.
tidy: tidy-deps configure
	@run-clang-tidy -p $(BUILD) -j $(TIDY_JOBS) -quiet '$(CURDIR)/src/' 2>&1 \
	    | sed 's/\x1b\[[0-9;]*m//g' > $(TIDY_LOG); \
	grep -E '^/.*: (warning|error): .*\]$$' $(TIDY_LOG) | sort -u > $(TIDY_LOG).found; \
	cat $(TIDY_LOG).found; \
	echo "clang-tidy: $$(wc -l < $(TIDY_LOG).found) findings (full output in $(TIDY_LOG))"; \
	sed -E 's/.*\[([^],]+)[],].*/\1/' $(TIDY_LOG).found | sort | uniq -c | sort -rn; \
	test ! -s $(TIDY_LOG).found

# Every test under AddressSanitizer and UBSan; run it before calling a large change finished.
asan: deps
	cmake -S . -B $(ASAN_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DPELLMORA_SANITIZE=ON $(LAUNCHER)
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && $(ASAN_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure

# ---- the Debian package: neither target is part of "make test".
# "make deb" builds $(DEB_BUILD)/pellmora_<version>_<arch>.deb (and pellmora-dev, the debug
# symbols) with debhelper from debian/, through the same CMake install rules as "make install";
# "make deb-check" lints it, validates its metadata and installs, starts and purges it in a
# throw-away Debian root (debootstrap, chroot: needs root and the Debian mirror).
DEB_DEPS := dpkg-dev debhelper fakeroot lintian appstream desktop-file-utils debootstrap
DEB_BUILD ?= build-deb
DEB_JOBS ?= 2
DEB_VERSION := $(shell sed -n 's/^project.Pellmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DEB_ARCH := $(shell dpkg --print-architecture 2>/dev/null)
DEB_CHANGES := $(DEB_BUILD)/pellmora_$(DEB_VERSION)_$(DEB_ARCH).changes

.PHONY: deb deb-deps deb-check
deb-deps:
	@$(MAKE) --no-print-directory install-packages PACKAGES="$(DEPS) $(DEB_DEPS)"

deb: deb-deps
	sh tests/package/check_versions.sh $(DEB_VERSION)
	mkdir -p $(DEB_BUILD)
	@# dh skips the build of a tree it has built before; ninja decides what is out of date.
	rm -f debian/debhelper-build-stamp debian/*.debhelper.log
	PELLMORA_DEB_BUILDDIR=$(DEB_BUILD) PELLMORA_DEB_DESTDIR=$(DEB_BUILD) \
	PELLMORA_CMAKE_ARGS="$(LAUNCHER)" DEB_BUILD_OPTIONS="parallel=$(DEB_JOBS) nocheck" \
	    dpkg-buildpackage --build=binary --no-pre-clean --no-sign \
	    --buildinfo-file=$(DEB_BUILD)/pellmora_$(DEB_VERSION)_$(DEB_ARCH).buildinfo \
	    --buildinfo-option=-u$(DEB_BUILD) --changes-file=$(DEB_CHANGES) --changes-option=-u$(DEB_BUILD)
	@echo "built $(DEB_BUILD)/pellmora_$(DEB_VERSION)_$(DEB_ARCH).deb"

deb-check: deb
	sh tests/package/check_deb.sh $(DEB_BUILD) $(DEB_VERSION) $(DEB_ARCH)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
	rm -rf $(ASAN_BUILD)
	rm -rf $(DEB_BUILD)
