# make run        builds glimmer and renders the showcase scene (in a window when
#                 there is a display, in batch mode otherwise)
# make test       builds every configuration and runs all tests, the web page's too
# make web        builds the web page into build/web/site
# make install    installs glimmer and glimkit under PREFIX (default /usr/local;
#                 DESTDIR honoured); make uninstall removes what it put there
# make deb        builds a Debian package, DEB_DIR/glintbox_<version>_<arch>.deb
#                 (DEB_DIR default build)
#
# Each installs the Debian packages it needs and the machine lacks, no more.
JOBS ?= $(shell nproc)
SCENE ?= examples/scenes/showcase.scn
IMAGE ?= showcase.png
PREFIX ?= /usr/local
DESTDIR ?=
DEB_DIR ?= build

.PHONY: run programs release test web web-test install uninstall deb format-check bench clean

# The two programs alone: tests and benchmarks off, so building them needs
# neither GoogleTest nor Google Benchmark.
programs:
	@scripts/install-deps run
	cmake --preset programs >/dev/null
	cmake --build --preset programs -j $(JOBS) --target glimmer glimkit glimmer-lsp

run: programs
	./build/programs/glimmer $(SCENE) $(IMAGE)

install: programs
	scripts/install-programs build/programs "$(PREFIX)" "$(DESTDIR)"

uninstall: programs
	scripts/install-programs --uninstall build/programs "$(PREFIX)" "$(DESTDIR)"

deb: programs
	@scripts/install-deps deb
	scripts/make-deb build/programs "$(DEB_DIR)"

# Everything, tests and benchmarks included, optimised.
release:
	@scripts/install-deps test
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

test: format-check
	@scripts/install-deps test
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS) --target glimmer threaded_tests threaded_program_tests
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz
	ctest --preset tsan -L threaded -j $(JOBS)
	ctest --preset release -j $(JOBS)
	ctest --preset dev -j $(JOBS)
	$(MAKE) web-test

# make web  writes the page, the WebAssembly core and the examples as a
#           static site to build/web/site
web:
	@scripts/install-deps web
	JOBS=$(JOBS) scripts/build-web

# The page in headless Chromium: against the native program's bytes, and as a
# place to work that no link or script can break.
web-test: web
	@scripts/install-deps test
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target glimmer
	node tests/web/page_test.mjs
	node tests/web/work_test.mjs

# The sources as clang-format writes them (Debian 12's clang-format 14),
# every folder within its floors (each build checks its own too), and the
# page's modules as ESLint and Prettier want them.
format-check:
	@scripts/install-deps test
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')
	for folder in util math scene trace render app kit web lsp bench tests fuzz; do \
	    scripts/check-layers . $$folder || exit 1; done
	cd web && npm ci --no-audit --no-fund --loglevel=error && npx eslint . && npx prettier --check .

bench: release
	scripts/bench

clean:
	rm -rf build
