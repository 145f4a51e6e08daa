! The instance API (include/ostrel/ostrel.h) for Fortran hosts, through
! iso_c_binding: the records field for field, the functions as interfaces.
module ostrel_instance
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int32_t, c_null_char, c_ptr, c_size_t, &
                                         c_associated, c_f_pointer
  implicit none
  private
  public :: ostrel_inputs, ostrel_outputs, ostrel_ok, ostrel_api_version_of_this_module, text_of
  public :: ostrel_version, ostrel_api_version, ostrel_status_text, ostrel_create, ostrel_destroy, &
            ostrel_instance_size, ostrel_instance_align, ostrel_place, ostrel_initialize, ostrel_step, &
            ostrel_reset, ostrel_snapshot_size, ostrel_snapshot, ostrel_restore

  integer(c_int32_t), parameter :: ostrel_ok = 0
  integer(c_int32_t), parameter :: ostrel_api_version_of_this_module = 2

  type, bind(c) :: ostrel_inputs
    real(c_double) :: rotor_speed_rpm
    real(c_double) :: wind_speed_mps
  end type

  type, bind(c) :: ostrel_outputs
    ! BEGIN generated from src/signals/step_signals.toml (src/signals/generate_signals.py)
    real(c_double) :: pitch_command_deg
    real(c_double) :: torque_command_nm
    real(c_double) :: filtered_rotor_speed_rpm
    real(c_double) :: filtered_wind_speed_mps
    real(c_double) :: speed_reference_rpm
    real(c_double) :: pitch_error_rpm
    real(c_double) :: minimum_pitch_deg
    real(c_double) :: torque_lower_limit_nm
    real(c_double) :: torque_upper_limit_nm
    real(c_double) :: speed_setpoint_rpm
    real(c_double) :: torque_setpoint_nm
    integer(c_int32_t) :: minimum_pitch_looked_up
    integer(c_int32_t) :: strong_wind
    integer(c_int32_t) :: limit_region
    integer(c_int32_t) :: setpoint_region
    ! END generated from src/signals/step_signals.toml
  end type

  interface
    type(c_ptr) function ostrel_version() bind(c, name='ostrel_version')
      import :: c_ptr
    end function
    ! uint32_t in C; the values fit a signed 32-bit integer
    integer(c_int32_t) function ostrel_api_version() bind(c, name='ostrel_api_version')
      import :: c_int32_t
    end function
    type(c_ptr) function ostrel_status_text(status) bind(c, name='ostrel_status_text')
      import :: c_ptr, c_int32_t
      integer(c_int32_t), value :: status
    end function
    type(c_ptr) function ostrel_create() bind(c, name='ostrel_create')
      import :: c_ptr
    end function
    subroutine ostrel_destroy(instance) bind(c, name='ostrel_destroy')
      import :: c_ptr
      type(c_ptr), value :: instance
    end subroutine
    integer(c_size_t) function ostrel_instance_size() bind(c, name='ostrel_instance_size')
      import :: c_size_t
    end function
    integer(c_size_t) function ostrel_instance_align() bind(c, name='ostrel_instance_align')
      import :: c_size_t
    end function
    type(c_ptr) function ostrel_place(memory, size) bind(c, name='ostrel_place')
      import :: c_ptr, c_size_t
      type(c_ptr), value :: memory
      integer(c_size_t), value :: size
    end function
    integer(c_int32_t) function ostrel_initialize(instance) bind(c, name='ostrel_initialize')
      import :: c_ptr, c_int32_t
      type(c_ptr), value :: instance
    end function
    integer(c_int32_t) function ostrel_step(instance, inputs, outputs) bind(c, name='ostrel_step')
      import :: c_ptr, c_int32_t, ostrel_inputs, ostrel_outputs
      type(c_ptr), value :: instance
      type(ostrel_inputs), intent(in) :: inputs
      type(ostrel_outputs), intent(out) :: outputs
    end function
    integer(c_int32_t) function ostrel_reset(instance) bind(c, name='ostrel_reset')
      import :: c_ptr, c_int32_t
      type(c_ptr), value :: instance
    end function
    integer(c_size_t) function ostrel_snapshot_size() bind(c, name='ostrel_snapshot_size')
      import :: c_size_t
    end function
    integer(c_int32_t) function ostrel_snapshot(instance, buffer, size) bind(c, name='ostrel_snapshot')
      import :: c_ptr, c_int32_t, c_size_t
      type(c_ptr), value :: instance
      type(c_ptr), value :: buffer
      integer(c_size_t), value :: size
    end function
    integer(c_int32_t) function ostrel_restore(instance, buffer, size) bind(c, name='ostrel_restore')
      import :: c_ptr, c_int32_t, c_size_t
      type(c_ptr), value :: instance
      type(c_ptr), value :: buffer
      integer(c_size_t), value :: size
    end function
  end interface

contains

  ! The text of a C string the library returns (its version, a status text).
  function text_of(text) result(words)
    type(c_ptr), intent(in) :: text
    character(len=:), allocatable :: words
    character(kind=c_char), pointer :: chars(:)
    integer :: n
    if (.not. c_associated(text)) then
      words = ''
      return
    end if
    call c_f_pointer(text, chars, [256])
    n = 0
    do while (n < 256)
      if (chars(n + 1) == c_null_char) exit
      n = n + 1
    end do
    allocate(character(len=n) :: words)
    words = transfer(chars(1:n), words)
  end function

end module ostrel_instance
