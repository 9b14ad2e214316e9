#pragma once

class TFormclysgl;

// Fills the cost tabs (本趟运输加油管理 … 本趟洗车), the one-trip cost page and the all-trip
// summary of the transport window, and connects them to its trips tab and trip picker.
void InstallTripCostPages(TFormclysgl* window);
