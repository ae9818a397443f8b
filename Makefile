# The whole set-up in two commands: `make test` and `make run`.
PRESET ?= release
BUILD  := build/$(PRESET)

.PHONY: test run build configure bootstrap asan bench soak fuzz clean

test: build
	ctest --preset $(PRESET)

run: build
	./$(BUILD)/app/hueroq

build: configure
	cmake --build --preset $(PRESET)

configure: bootstrap
	@test -f $(BUILD)/build.ninja || cmake --preset $(PRESET)

bootstrap:
	@scripts/bootstrap

# The sanitizer build and its tests.
asan:
	$(MAKE) test PRESET=asan

clean:
	rm -rf build

# Every benchmark of the release build, as one table of figures against their budgets.
bench: build
	scripts/bench $(BUILD)

# The long soak under the sanitizers, and every fuzz target for ten minutes.
soak:
	scripts/soak

fuzz:
	fuzz/run.sh 600
