#pragma once
// The program's four windows, created once at start-up in this order and
// kept until the end.

class TForm1;
class Tzapros;
class TForm3;
class TForm4;

extern TForm1* Form1;
extern Tzapros* zapros;
extern TForm3* Form3;
extern TForm4* Form4;

/// Creates the four windows hidden, in their order.
void createWindowSet();
/// Destroys them, last first.
void destroyWindowSet();
