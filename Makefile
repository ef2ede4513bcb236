# Zolvo: `make run` starts the client against a private local IRC server,
# `make test` runs every test. Both install what is missing first.
BUILD     ?= build
TSAN      ?= build-tsan
FUZZBUILD ?= build-fuzz
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS      ?= $(shell nproc)

.PHONY: all deps build run test tsan bench clean install deb

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-local $(BUILD)/zolvo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Installs the program, its settings, desktop entry, icon, metainfo and
# manual page under PREFIX (below DESTDIR when given):
#   sudo make install            # into /usr/local
#   make install PREFIX=$HOME/.local   # for you alone
#   make install DESTDIR=/tmp/stage PREFIX=/usr
PREFIX  ?= /usr/local
DESTDIR ?=
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, from the same install rules: $(BUILD)/zolvo_*.deb.
# Install it with: sudo apt-get install ./$(BUILD)/zolvo_*.deb
deb: build
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/zolvo_*.deb

# Tests, and a short flood, built with ThreadSanitizer.
TSAN_RUN = TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp"
tsan: deps
	cmake -S . -B $(TSAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOLVO_TSAN=ON -DZOLVO_BENCH=ON
	cmake --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && $(TSAN_RUN) ctest --output-on-failure
	$(TSAN_RUN) $(TSAN)/bench/flood --offscreen --lines 20000

# The flood and ten talking channels in shown windows on a private virtual
# display (Xvfb and openbox), then the flood offscreen.
bench: build
	bench/on-display sh -c '$(BUILD)/bench/flood && $(BUILD)/bench/flood --networks 2 && $(BUILD)/bench/flood --talk'
	$(BUILD)/bench/flood --offscreen

# libFuzzer targets, built with clang and the sanitizers in their own build
# folder; each runs FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = fuzz_server_lines fuzz_commands fuzz_irc_parse fuzz_server_lines_windows fuzz_commands_windows
.PHONY: fuzz fuzz-build fuzz-smoke

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZOLVO_FUZZ=ON -DZOLVO_BENCH=OFF
	cmake --build $(FUZZBUILD) --target $(FUZZ_TARGETS) -j $(JOBS)

fuzz: fuzz-build
	fuzz/run $(FUZZBUILD) $(FUZZ_SECONDS)

fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=20

clean:
	rm -rf $(BUILD) $(TSAN) $(FUZZBUILD)
