# The two ways in: `make run` builds and starts the program, `make test`
# builds and runs every test. Both install what they need first (as root on
# Debian 12), so they work on a fresh machine.

APT_PACKAGES := cmake ninja-build g++ pkg-config tzdata sqlite3 ca-certificates openssl \
	libfmt-dev libsqlite3-dev nlohmann-json3-dev libssl-dev \
	libgtest-dev libgmock-dev libbenchmark-dev \
	libcurl4-openssl-dev libvips-dev libcpp-httplib-dev libicu-dev \
	libwebkit2gtk-4.1-dev brotli libbrotli-dev xvfb webkit2gtk-driver dbus dbus-x11 xauth \
	librsvg2-bin cups-daemon cups-client libcups2-dev cups \
	libglib2.0-dev zlib1g-dev libxlsxwriter-dev python3 python3-openpyxl libreoffice-calc-nogui pkexec \
	clang libclang-rt-14-dev clang-tidy clang-format

.PHONY: run test build bench fuzz deps clean

run: deps
	cmake --preset release
	cmake --build --preset release
	./build/release/kesto-pos

test: deps
	cmake --preset test
	cmake --build --preset test
	ctest --preset test --parallel $$(nproc)

build: deps
	cmake --preset release
	cmake --build --preset release

# The large shop is generated once (a few minutes) and reused; each run works
# on a copy of it, so it stays at exactly a million sales. Delete
# build/bench-large to make it anew. It ends with one table of every figure;
# bench/README.md says what each is; build/bench.json keeps the run for
# comparison.
BENCH_DATA ?= build/bench-large
BENCH_ITERATIONS ?= 20
bench: build
	@test -f $(BENCH_DATA)/kesto.db || ./build/release/kesto-bench generate --size large --data $(BENCH_DATA)
	./build/release/kesto-bench run --data $(BENCH_DATA) --iterations $(BENCH_ITERATIONS) --json build/bench-results.json
	./build/release/kesto-bench export --data $(BENCH_DATA) --json build/bench-export.json
	KESTO_POS_BIN=build/release/kesto-pos node bench/window_bench.mjs $(BENCH_DATA) 5 build/bench-window.json
	node bench/summary.mjs build/bench-results.json build/bench-window.json build/bench.json build/bench-export.json

# The fuzz targets (fuzz/targets.cmake) run long: FUZZ_SECONDS each,
# FUZZ_JOBS at once. Each goes on from the corpus its last run left in
# build/fuzz/work; a finding's input is kept there too (fuzz/run.sh).
FUZZ_SECONDS ?= 3600
FUZZ_JOBS ?= 4
FUZZ_TARGETS := $(shell sed -n 's/^kesto_fuzz_target.\([a-z_]*\) .*/\1/p' fuzz/targets.cmake)
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	fuzz/run.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

# Installs only the packages that are missing, so a prepared machine pays nothing.
deps:
	@missing=""; for p in $(APT_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Instalando:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

clean:
	rm -rf build
