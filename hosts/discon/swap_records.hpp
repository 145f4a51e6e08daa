// Record numbers of the swap array, 1-based as hosts number them, and the
// accessors that turn them into array positions.
#pragma once

namespace ostrel::discon {

namespace record {
// read
constexpr int Status = 1;                 // 0 first call, 1 step, -1 final, -8 checkpoint, -9 restart
constexpr int Time = 2;                   // s
constexpr int CommunicationInterval = 3;  // s
constexpr int BladePitch1 = 4;            // rad, measured
constexpr int GeneratorSpeed = 20;        // rad/s
constexpr int RotorSpeed = 21;            // rad/s
constexpr int MeasuredGeneratorTorque = 23;  // N m; 0 when the host has none yet
constexpr int HubWindSpeed = 27;          // m/s
constexpr int BladePitch2 = 33;           // rad, measured
constexpr int BladePitch3 = 34;           // rad, measured
constexpr int MessageCapacity = 49;       // bytes of avcMSG, terminating null included
constexpr int InFileLength = 50;          // characters of accINFILE, with or without its null
// written
constexpr int GeneratorContactor = 35;     // 1: generator on
constexpr int ShaftBrake = 36;             // 0: brake off
constexpr int PitchDemandBlade1 = 42;      // rad
constexpr int PitchDemandBlade2 = 43;      // rad
constexpr int PitchDemandBlade3 = 44;      // rad
constexpr int CollectivePitchDemand = 45;  // rad
constexpr int GeneratorTorqueDemand = 47;  // N m
constexpr int YawRateDemand = 48;          // rad/s
constexpr int PitchOverride = 55;          // 0: the controller's pitch demand holds
constexpr int TorqueOverride = 56;         // 0: the controller's torque demand holds
constexpr int LoggingChannels = 65;        // number of logging channels
// the highest record the adapter reads or writes
constexpr int Last = LoggingChannels;
}  // namespace record

inline float read_record(const float *swap, int number) { return swap[number - 1]; }
inline void write_record(float *swap, int number, float value) { swap[number - 1] = value; }

}  // namespace ostrel::discon
