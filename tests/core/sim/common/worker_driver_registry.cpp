// The worker's driver registry is built into tavrix-sim; these tests build their own copy to call it.
#include "../../../../core/worker/driver_registry.cpp"
