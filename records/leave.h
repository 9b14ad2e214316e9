#pragma once

// Leave records (cl_bsjb).

// Closes the leave records whose end lies before now (wjbz "否" -> "是") and makes their
// vehicles available again ("可用"), in one transaction.
void CloseFinishedLeave();
