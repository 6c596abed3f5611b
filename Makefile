# make run   builds the release program and renders the showcase scene
#            (in a window when there is a display, in batch mode otherwise)
# make test  builds every configuration and runs all tests, the web page's too
# make web   builds the web page into build/web/site
JOBS ?= $(shell nproc)
SCENE ?= examples/scenes/showcase.scn
IMAGE ?= showcase.png

.PHONY: deps release run test web web-test format-check bench clean

deps:
	@scripts/install-deps

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target glimmer
	./build/release/glimmer $(SCENE) $(IMAGE)

test: deps format-check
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
web: deps
	JOBS=$(JOBS) scripts/build-web

# The page in headless Chromium: against the native program's bytes, and as a
# place to work that no link or script can break.
web-test: web
	cmake --build --preset release -j $(JOBS) --target glimmer
	node tests/web/page_test.mjs
	node tests/web/work_test.mjs

# The sources as clang-format writes them (Debian 12's clang-format 14).
format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

bench: release
	scripts/bench

clean:
	rm -rf build
