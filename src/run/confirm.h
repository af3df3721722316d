#pragma once

// Asks one yes/no question; returns 1 for yes, 0 for no. With `flag_yes` it
// answers Y itself without reading. End of input counts as the answer N.
int confirm(const char* question);
