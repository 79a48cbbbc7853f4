// Writes small GIF files for tests.
#pragma once
