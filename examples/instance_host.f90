! A Fortran host of the instance API: the run of instance_host.c, two
! turbines' controllers, one created by the library and one placed in this
! program's own memory, ten seconds of control periods, and a snapshot taken
! halfway continued in a third controller. The last line gives the final
! commands as binary64 bit patterns, the same as the C host's.
program instance_host
  use, intrinsic :: iso_c_binding, only: c_associated, c_double, c_int32_t, c_int64_t, c_loc, c_ptr, c_size_t
  use ostrel_instance
  implicit none

  integer, parameter :: steps = 1000  ! ten seconds at 0.01 s
  integer(c_int64_t), target :: placed_memory(2048)  ! 16 KiB, 8-byte aligned
  integer(c_int64_t), target :: snapshot(1024)
  type(c_ptr) :: a, b, copy
  type(ostrel_inputs) :: at_a, at_b
  type(ostrel_outputs) :: out_a, out_b, out_copy
  integer(c_size_t) :: instance_size, instance_align, snapshot_size
  integer :: k
  logical :: same

  if (ostrel_api_version() /= ostrel_api_version_of_this_module) then
    print '(a, i0)', 'instance_host: the library has API version ', ostrel_api_version()
    error stop 1
  end if
  instance_size = ostrel_instance_size()
  instance_align = ostrel_instance_align()
  snapshot_size = ostrel_snapshot_size()
  if (instance_size > int(8 * size(placed_memory), c_size_t) .or. instance_align > 8 .or. &
      snapshot_size > int(8 * size(snapshot), c_size_t)) then
    print '(a)', 'instance_host: the placed memory or the snapshot buffer is too small'
    error stop 1
  end if
  print '(3a, i0, a)', 'Ostrel ', text_of(ostrel_version()), ', ', instance_size, ' bytes per controller'

  a = ostrel_create()
  b = ostrel_place(c_loc(placed_memory), int(8 * size(placed_memory), c_size_t))
  copy = ostrel_create()
  if (.not. (c_associated(a) .and. c_associated(b) .and. c_associated(copy))) error stop 'no memory for a controller'
  call check(ostrel_initialize(a), 'initialize A')
  call check(ostrel_initialize(b), 'initialize B')

  at_a = ostrel_inputs(5.0_c_double, 10.0_c_double)  ! rotor rpm, wind m/s
  at_b = ostrel_inputs(6.0_c_double, 16.0_c_double)
  print '(a6, 4a23)', 'time_s', 'A_pitch_deg', 'A_torque_Nm', 'B_pitch_deg', 'B_torque_Nm'
  do k = 1, steps
    call check(ostrel_step(a, at_a, out_a), 'step A')
    call check(ostrel_step(b, at_b, out_b), 'step B')
    if (k == steps / 2) then
      call check(ostrel_snapshot(a, c_loc(snapshot), int(8 * size(snapshot), c_size_t)), 'snapshot A')
      call check(ostrel_restore(copy, c_loc(snapshot), int(8 * size(snapshot), c_size_t)), 'restore the copy')
    else if (k > steps / 2) then
      call check(ostrel_step(copy, at_a, out_copy), 'step the copy')
    end if
    if (mod(k, 100) == 0) then
      print '(f6.2, 4es23.15)', k * 0.01_c_double, out_a%pitch_command_deg, out_a%torque_command_nm, &
          out_b%pitch_command_deg, out_b%torque_command_nm
    end if
  end do
  same = bits(out_copy%pitch_command_deg) == bits(out_a%pitch_command_deg) .and. &
         bits(out_copy%torque_command_nm) == bits(out_a%torque_command_nm)
  if (same) then
    print '(a)', 'copy from the 5 s snapshot: same commands as A'
  else
    print '(a)', 'copy from the 5 s snapshot: DIFFERENT commands'
  end if
  print '(a, 4(1x, z16.16))', 'bits', bits(out_a%pitch_command_deg), bits(out_a%torque_command_nm), &
      bits(out_b%pitch_command_deg), bits(out_b%torque_command_nm)

  call ostrel_destroy(copy)
  call ostrel_destroy(b)  ! ends it; the memory stays this program's
  call ostrel_destroy(a)
  if (.not. same) error stop 1

contains

  integer(c_int64_t) function bits(value)
    real(c_double), intent(in) :: value
    bits = transfer(value, bits)
  end function

  subroutine check(status, what)
    integer(c_int32_t), intent(in) :: status
    character(len=*), intent(in) :: what
    if (status /= ostrel_ok) then
      print '(4a)', 'instance_host: ', what, ': ', text_of(ostrel_status_text(status))
      error stop 1
    end if
  end subroutine

end program instance_host
