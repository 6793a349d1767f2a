// Dallas/Maxim 1-Wire CRC-8 (reflected polynomial 0x8C, initial value 0).
#pragma once

#include <cstddef>
#include <cstdint>

uint8_t Crc8Step(uint8_t byte, uint8_t crc);
uint8_t Crc8(const uint8_t* buffer, size_t count);
