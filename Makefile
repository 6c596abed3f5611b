# make run   builds the release program and renders the showcase scene
#            (in a window when there is a display, in batch mode otherwise)
# make test  builds every configuration and runs all tests
JOBS ?= $(shell nproc)
SCENE ?= examples/scenes/showcase.scn
IMAGE ?= showcase.png

.PHONY: deps release run test format-check bench clean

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
	cmake --build --preset tsan -j $(JOBS) --target glimmer program_tests
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz
	ctest --preset tsan -R WindowTest
	ctest --preset release -j $(JOBS)
	ctest --preset dev -j $(JOBS)

# The sources as clang-format writes them (Debian 12's clang-format 14).
format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

bench: release
	scripts/bench

clean:
	rm -rf build
