# make test : installs what is missing, builds everything, runs every test.
# make demo : the same set-up, then runs the sample application.
# make test-sanitized : the same suite built with AddressSanitizer and
#   UndefinedBehaviorSanitizer in build-sanitize; any finding fails it.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps configure build test test-sanitized demo clean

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

demo: build
	@bash scripts/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
