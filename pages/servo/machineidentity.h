#pragma once
// The MES machine id: UTF-8 text of at most 99 bytes and a closing zero byte. Written once by
// the machine information page while the pages are built; read by the OPC UA server.
namespace PanelState {
constexpr int kMesMachineIdSize = 100;
extern char mesMachineId[kMesMachineIdSize];
}
