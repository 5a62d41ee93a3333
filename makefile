# Builds the Release engine through CMake, for testing frameworks that build engines with make (OpenBench):
#   make -j EXE=<path> [CXX=<compiler>] [EVALFILE=<network file>]
# EXE is where the binary goes (default ./torvex), CXX the C++ compiler (default: CMake's choice), EVALFILE a
# network to embed instead of resources/nnue.bin. The build folder is build/make; no tests are built.
# For development use ./scripts/run-engine, ./scripts/run-tests or CMake directly (see README.md).

EXE ?= torvex
EVALFILE ?=
BUILD_DIR ?= build/make

ifeq ($(OS),Windows_NT)
  BINARY := torvex.exe
  OUT := $(patsubst %.exe,%,$(EXE)).exe
else
  BINARY := torvex
  OUT := $(EXE)
endif

# Only a compiler given on the command line or in the environment is passed on (make's built-in default
# for CXX is not a choice).
CMAKE_ARGS := -DCMAKE_BUILD_TYPE=Release -DTORVEX_TESTS=OFF -DTORVEX_EVALFILE=$(abspath $(EVALFILE))
ifneq ($(filter environment command line,$(origin CXX)),)
  CMAKE_ARGS += -DCMAKE_CXX_COMPILER=$(CXX)
endif

.PHONY: all clean
all:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS)
	+cmake --build $(BUILD_DIR) --target $(BINARY:.exe=)
	cp $(BUILD_DIR)/$(BINARY) $(OUT)

clean:
	rm -rf $(BUILD_DIR)
