! The instance API (include/ostrel/ostrel.h) for Fortran hosts, through
! iso_c_binding: the records field for field, the functions as interfaces.
module ostrel_instance
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int32_t, c_int64_t, c_null_char, c_ptr, c_size_t, &
                                         c_associated, c_f_pointer
  implicit none
  private
  public :: ostrel_inputs, ostrel_outputs, ostrel_ok, ostrel_api_version_of_this_module, text_of
  public :: ostrel_version, ostrel_api_version, ostrel_status_text, ostrel_create, ostrel_destroy, &
            ostrel_instance_size, ostrel_instance_align, ostrel_place, ostrel_initialize, ostrel_step, &
            ostrel_reset, ostrel_snapshot_size, ostrel_snapshot, ostrel_restore
  public :: ostrel_parameters_builtin, ostrel_parameters_read, ostrel_parameters_free, ostrel_parameters_fingerprint, &
            ostrel_create_on, ostrel_place_on, ostrel_fingerprint, ostrel_run, c_string
  public :: ostrel_supervise, ostrel_supervisor_trip, ostrel_trip_name, ostrel_trip_none, ostrel_trip_reverse_rotation, &
            ostrel_error_not_supervised

  integer(c_int32_t), parameter :: ostrel_ok = 0, ostrel_error_not_supervised = 8
  integer(c_int32_t), parameter :: ostrel_trip_none = 0, ostrel_trip_reverse_rotation = 2
  integer(c_int32_t), parameter :: ostrel_api_version_of_this_module = 3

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
    ! Parameter sets (API version 2): a set read from a file, instances on it.
    type(c_ptr) function ostrel_parameters_builtin() bind(c, name='ostrel_parameters_builtin')
      import :: c_ptr
    end function
    ! path: a C string (c_string); error: room for the reader's message
    type(c_ptr) function ostrel_parameters_read(path, error, error_size) bind(c, name='ostrel_parameters_read')
      import :: c_ptr, c_char, c_size_t
      character(kind=c_char), intent(in) :: path(*)
      character(kind=c_char), intent(out) :: error(*)
      integer(c_size_t), value :: error_size
    end function
    subroutine ostrel_parameters_free(set) bind(c, name='ostrel_parameters_free')
      import :: c_ptr
      type(c_ptr), value :: set
    end subroutine
    ! uint64_t in C: the same 64 bits in a signed integer
    integer(c_int64_t) function ostrel_parameters_fingerprint(set) bind(c, name='ostrel_parameters_fingerprint')
      import :: c_ptr, c_int64_t
      type(c_ptr), value :: set
    end function
    type(c_ptr) function ostrel_create_on(set) bind(c, name='ostrel_create_on')
      import :: c_ptr
      type(c_ptr), value :: set
    end function
    type(c_ptr) function ostrel_place_on(memory, size, set) bind(c, name='ostrel_place_on')
      import :: c_ptr, c_size_t
      type(c_ptr), value :: memory
      integer(c_size_t), value :: size
      type(c_ptr), value :: set
    end function
    integer(c_int32_t) function ostrel_fingerprint(instance, fingerprint) bind(c, name='ostrel_fingerprint')
      import :: c_ptr, c_int32_t, c_int64_t
      type(c_ptr), value :: instance
      integer(c_int64_t), intent(out) :: fingerprint
    end function
    ! count steps of one instance over arrays; outputs may be c_null_ptr
    integer(c_int32_t) function ostrel_run(instance, count, rotor_speed_rpm, wind_speed_mps, pitch_command_deg, &
                                           torque_command_nm, outputs) bind(c, name='ostrel_run')
      import :: c_ptr, c_int32_t, c_size_t, c_double
      type(c_ptr), value :: instance
      integer(c_size_t), value :: count
      real(c_double), intent(in) :: rotor_speed_rpm(*), wind_speed_mps(*)
      real(c_double), intent(out) :: pitch_command_deg(*), torque_command_nm(*)
      type(c_ptr), value :: outputs
    end function
    ! The supervisor (API version 3): on from this call for the instance's life.
    integer(c_int32_t) function ostrel_supervise(instance) bind(c, name='ostrel_supervise')
      import :: c_ptr, c_int32_t
      type(c_ptr), value :: instance
    end function
    ! uint32_t in C: the trip code and step fit a signed integer
    integer(c_int32_t) function ostrel_supervisor_trip(instance, trip, trip_step) bind(c, name='ostrel_supervisor_trip')
      import :: c_ptr, c_int32_t
      type(c_ptr), value :: instance
      integer(c_int32_t), intent(out) :: trip, trip_step
    end function
    ! a C string: text_of(ostrel_trip_name(trip))
    type(c_ptr) function ostrel_trip_name(trip) bind(c, name='ostrel_trip_name')
      import :: c_ptr, c_int32_t
      integer(c_int32_t), value :: trip
    end function
  end interface

contains

  ! A Fortran string as a NUL-terminated C string.
  function c_string(text) result(chars)
    character(len=*), intent(in) :: text
    character(kind=c_char, len=len_trim(text) + 1) :: chars
    chars = trim(text) // c_null_char
  end function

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
