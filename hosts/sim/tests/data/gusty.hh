// Four rows 10 s apart, a blank line between the second and third; only 20 s has a gust.
! Uniform hub-height wind: a gust on a steady 10 m/s
! Time  Wind   Wind  Vert.  Horiz. Vert.  LinV   Gust
! (s)   (m/s)  (deg) (m/s)  shear  shear  shear  (m/s)
  0.0   10.0   0.0   0.0    0.0    0.14   0.0    0.0
 10.0   10.0   5.0   0.0    0.0    0.14   0.0    0.0

 20.0   10.0   5.0   0.1    0.0    0.14   0.0    4.0
 30.0   12.0   0.0   0.0    0.0    0.14   0.0    0.0
