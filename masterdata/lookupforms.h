#pragma once

// Gives each lookup whose 新增 adds a master record the add form of that record.
void RegisterLookupAddForms();
