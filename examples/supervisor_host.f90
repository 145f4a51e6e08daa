! A Fortran host of the supervised instance API: a controller with its
! supervisor runs 8 s near its operating point, then its rotor turns
! backwards for one step. The supervisor trips on reverse rotation there and
! from then on feathers the pitch at the set's rate with the torque at 0.
program supervisor_host
  use, intrinsic :: iso_c_binding, only: c_associated, c_double, c_int32_t, c_int64_t, c_ptr
  use ostrel_instance
  implicit none

  integer, parameter :: steps = 800  ! eight seconds at 0.01 s
  type(c_ptr) :: turbine
  type(ostrel_outputs) :: out
  integer(c_int32_t) :: trip, trip_step
  real(c_double) :: pitch_before
  integer :: k

  if (ostrel_api_version() /= ostrel_api_version_of_this_module) error stop 'another API version'
  turbine = ostrel_create()
  if (.not. c_associated(turbine)) error stop 'no memory for a controller'
  if (ostrel_supervisor_trip(turbine, trip, trip_step) /= ostrel_error_not_supervised) error stop 'supervised at once'
  call check(ostrel_supervise(turbine), 'supervise')
  call check(ostrel_initialize(turbine), 'initialize')
  do k = 1, steps
    call check(ostrel_step(turbine, ostrel_inputs(4.6_c_double, 11.0_c_double), out), 'step')
  end do
  call check(ostrel_supervisor_trip(turbine, trip, trip_step), 'trip')
  if (trip /= ostrel_trip_none) error stop 'tripped near the operating point'
  pitch_before = out%pitch_command_deg

  call check(ostrel_step(turbine, ostrel_inputs(-0.5_c_double, 11.0_c_double), out), 'step backwards')
  call check(ostrel_supervisor_trip(turbine, trip, trip_step), 'trip')
  print '(3a, i0)', 'tripped on ', text_of(ostrel_trip_name(trip)), ' at step ', trip_step
  print '(a, es23.15, a, es23.15)', 'pitch demand ', out%pitch_command_deg, ', torque demand ', out%torque_command_nm
  if (trip /= ostrel_trip_reverse_rotation .or. trip_step /= steps + 1) error stop 'not the reverse rotation trip'
  if (transfer(out%torque_command_nm, 0_c_int64_t) /= 0_c_int64_t .or. .not. (out%pitch_command_deg > pitch_before)) then
    error stop 'no shutdown'
  end if
  call ostrel_destroy(turbine)

contains

  subroutine check(status, what)
    integer(c_int32_t), intent(in) :: status
    character(len=*), intent(in) :: what
    if (status /= ostrel_ok) then
      print '(4a)', 'supervisor_host: ', what, ': ', text_of(ostrel_status_text(status))
      error stop 1
    end if
  end subroutine

end program supervisor_host
