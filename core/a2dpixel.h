#ifndef A2DPIXEL_H
#define A2DPIXEL_H

// One record of a two-dimensional data file.
struct A2DPixel
{
    double x = 0;
    double y = 0;
    double i1 = 0;   // transmitted intensity, or the absorbance itself when i0 is 0
    double i0 = 1.0; // incident intensity; 1.0 when the line has three columns
};

#endif
