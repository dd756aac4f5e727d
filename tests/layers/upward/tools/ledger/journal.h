// The journal, above the disk.
#pragma once
