// libFuzzer harness of the content loader: every input is read as a level
// file, as environments.json, as vehicles.json and as vehicle_tunings.json. A file the loader cannot
// use must be refused with a ContentError naming the file; any other
// exception, a crash or undefined behaviour is a fault.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "scenes/gameplay_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace c = scenes::content;
  const std::string body(reinterpret_cast<const char*>(data), size);
  auto refused = [](const c::ContentError& e, const char* file) {
    // Every refusal names the file it is about.
    if (std::string(e.what()).rfind(file, 0) != 0) __builtin_trap();
  };
  try {
    (void)c::parse_levels(body, "levels/bus.json");
  } catch (const c::ContentError& e) {
    refused(e, "levels/bus.json: ");
  }
  try {
    (void)c::parse_environments(body);
  } catch (const c::ContentError& e) {
    refused(e, "environments.json: ");
  }
  try {
    (void)c::parse_vehicles(body);
  } catch (const c::ContentError& e) {
    refused(e, "vehicles.json: ");
  }
  try {
    std::array<c::VehicleSpec, c::kVehicleTypes> vehicles;
    const char* keys[] = {"autorickshaw", "jeep", "bus"};
    for (std::size_t i = 0; i < vehicles.size() && i < 3; ++i) vehicles[i].key = keys[i];
    c::parse_tunings(body, vehicles);
  } catch (const c::ContentError& e) {
    refused(e, "vehicle_tunings.json: ");
  }
  return 0;
}
