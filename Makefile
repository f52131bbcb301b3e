# make test : installs what is missing, builds everything, runs every test.
# make demo : the same set-up, then builds the programs the demo runs (not
#   the tests) and runs the sample application through them.
# make demo-window : the demo, then its customers' screen in a window.
# make test-sanitized : the same suite built with AddressSanitizer and
#   UndefinedBehaviorSanitizer in build-sanitize; any finding fails it.
BUILD ?= build
JOBS  ?= $(shell nproc)

# The programs scripts/demo.sh runs (each brings its windowed twin).
DEMO_PROGRAMS = quocmp quopp quospl quosql quolst quorpt quoprint quocopy

.PHONY: all deps configure build test test-sanitized demo demo-window clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 300

test-sanitized: deps
	@bash scripts/test-sanitized.sh build-sanitize $(JOBS)

demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_PROGRAMS)
	@bash scripts/demo.sh $(BUILD)

# The demo's customers in their maintenance screen, in a window: needs a
# display (DISPLAY or WAYLAND_DISPLAY).
demo-window: demo
	@cd $(BUILD)/demo/work && QUOLAN=$(abspath $(BUILD))/demo QUODICT=$(abspath $(BUILD))/demo/dict/ \
	  $(abspath $(BUILD))/demo/bin/quospl customers

clean:
	rm -rf $(BUILD)
